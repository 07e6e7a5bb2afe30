#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "core/Json.h"
#include "platform/Rect.h"
#include "shared/LineProtocol.h"

namespace vx::e2e {

// One loopback server standing in for all seven sites of the player: each home path answers a
// page naming it, the search paths answer by the text searched (see the .cpp).
class PlayerSites final : public LoopbackServer {
public:
    PlayerSites();
};

// The real vx-player, started with its own XDG folders and temporary root, every site's origin
// set to a PlayerSites server, its standard input and output pipes of the test.
class PlayerProcess {
public:
    PlayerProcess();
    ~PlayerProcess();

    // Starts the program; the settings file gets `settings` merged over the site origins.
    bool start(const Json& settings = Json::object());
    // Starts the program over a settings file that holds `text`, whatever it is.
    bool startOverSettingsText(const std::string& text);
    // Writes raw bytes to its standard input.
    bool write(const std::string& bytes);
    bool send(const Json& command) { return write(*line_protocol::messageLine(command)); }
    void closeInput();
    // The next event, waiting up to `seconds`; nothing when none came.
    std::optional<Json> nextEvent(double seconds = 20);
    // Waits for the program to end; its wait status, or nothing while it still runs.
    std::optional<int> waitForEnd(double seconds);

    PlayerSites& sites() { return sites_; }
    std::filesystem::path root() const { return root_; }
    std::filesystem::path settingsFile() const {
        return root_ / "config" / "vxoffice" / "vx-player.json";
    }
    std::filesystem::path tempRoot() const { return root_ / "tmp"; }
    pid_t pid() const { return pid_; }

private:
    PlayerSites sites_;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    LineBuffer buffer_;
    std::vector<Json> pending_;
};

// A top-level X window of the display by its title, as the X server sees it.
struct XWindowFacts {
    unsigned long id = 0;
    bool viewable = false;
    Rect rootFrame;  // position and size in root coordinates, y down
};
std::optional<XWindowFacts> findXWindow(const std::string& title);

// Polls `done` until it holds or `seconds` pass.
bool waitFor(const std::function<bool()>& done, double seconds);

}  // namespace vx::e2e
