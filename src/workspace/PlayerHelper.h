#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/Json.h"
#include "platform/ChildProcess.h"
#include "platform/Rect.h"
#include "shared/LineProtocol.h"
#include "webhost/PlayerLink.h"

namespace vx {

struct AppContext;
class AppActivity;
class Settings;

// VX Office's side of the line to VX Player: starts the player on the first command while it is
// available, writes commands to it, and acts on its events. The player ends when its input
// closes: when this link resets after the player's output ended, or when the program ends. Main
// thread only; owned by a shared pointer (the events it waits for hold it weakly).
class PlayerHelper final : public PlayerLink, public std::enable_shared_from_this<PlayerHelper> {
public:
    // Starts the program at a path as a child, its events going to the given callbacks.
    using StartChild = std::function<std::unique_ptr<ChildProcess>(const std::filesystem::path&,
                                                                   ChildProcess::Events)>;

    // True switches the player off.
    static constexpr const char* kOffSetting = "vx.player.off";
    // Prefix of the settings that name each hand-over service's domain (or web host).
    static constexpr const char* kHandOverSettingPrefix = "vx.player.handover.";

    // `program` is the player's executable; `activity` outlives the helper.
    PlayerHelper(AppContext& context, AppActivity& activity, std::filesystem::path program,
                 StartChild start);

    bool isAvailable() const override;
    void setHost(std::weak_ptr<WebViewController> host) override { host_ = std::move(host); }
    bool send(const Json& command) override;
    std::optional<HandOver> handOver(std::string_view host) const override;

    // The hand-over table over the settings: the first service whose rule holds for the host
    // (lower-cased), none when no rule holds.
    static std::optional<HandOver> handOverFor(std::string_view host, const Settings& settings);
    // A "download" event's path as a file to keep: only a regular file, opened without following
    // links, directly in a folder the player makes for each download ("vx-player-" and a UUID).
    // The reason it is refused otherwise.
    static std::optional<std::string> refusedDownload(const std::filesystem::path& path);

    // The player's process id; 0 while none is started.
    int pid() const { return child_ ? child_->pid() : 0; }
    // Kinds whose window the player reported shown and not since hidden.
    const std::set<std::string>& shown() const { return shown_; }

private:
    bool ensureRunning();
    // The frame of the host's window in desktop coordinates, when known and wide enough.
    std::optional<Rect> hostFrame() const;
    void received(std::uint64_t generation, std::string bytes);
    void ended(std::uint64_t generation);
    void handleEvent(const Json& event);
    void keepDownload(WebViewController& host, const std::string& path, const Json& event);

    AppContext& context_;
    AppActivity& activity_;
    const std::filesystem::path program_;
    const StartChild start_;

    std::weak_ptr<WebViewController> host_;
    std::unique_ptr<ChildProcess> child_;
    // Counts starts: the events of an earlier player never act on a later one.
    std::uint64_t generation_ = 0;
    LineBuffer buffer_;
    std::set<std::string> shown_;
    bool observing_ = false;
};

}  // namespace vx
