#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "platform/PlayerSurface.h"
#include "player/PlayerKind.h"
#include "player/PlayerSite.h"

namespace vx {

class Platform;
class Settings;

// Writes one event to VX Office.
using EmitEvent = std::function<void(const Json& event)>;

// What every player window works with; owned by the program and outliving its windows.
struct PlayerContext {
    Platform& platform;
    PlayerSurfaces& surfaces;
    Settings& settings;
    EmitEvent emit;
    // VX Player's private temporary folder, where downloads go.
    std::filesystem::path tempDir;
};

// One kind's window: its sites in a switcher, the site last shown and each site's zoom
// remembered, placed once inside VX Office's window, able to fill it and go back. Closing only
// hides it. Main thread only.
class PlayerWindow {
public:
    PlayerWindow(PlayerKind kind, PlayerContext& context);
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    PlayerKind kind() const { return kind_; }
    const std::vector<PlayerSite>& list() const { return list_; }
    int current() const { return current_; }
    PlayerSurface& surface() { return *surface_; }

    const std::optional<Rect>& hostFrame() const { return hostFrame_; }
    void setHostFrame(const Rect& frame) { hostFrame_ = frame; }
    // Sizes and places the window inside `host` once in its life, unless a saved frame was found.
    void placeFirstTime(const Rect& host);

    // Shows site `index`, searching `query` there when the site searches and it is not empty.
    void showSite(int index, const std::optional<std::string>& query);
    std::optional<int> index(std::string_view name) const { return siteIndex(list_, name); }

    // Fills VX Office's window (or the screen's visible frame), or goes back to the frame before.
    void setFill(bool on);
    bool isFilled() const { return frameBeforeFill_.has_value(); }

    std::string zoomKey(int index) const;
    // The stored zoom when it lies in 0.5 to 3.0, else 1.0.
    double zoom(int index) const;
    // Rounds to one decimal, keeps it within 0.5 to 2.5, applies it to the current site, stores it.
    void setZoom(double zoom);
    void zoomStep(int step);

    void fillTapped();
    void openInWebBrowser();
    void openInOfficeBrowser();
    // Hides the window and reports it; the window and its pages live on.
    void close();
    // Hides the window without a report.
    void orderOut();
    // Told when the window becomes active or stops being active.
    void setActiveObserver(std::function<void(bool active)> observer) {
        activeObserver_ = std::move(observer);
    }
    // Writes the frame under the window's autosave key.
    void saveFrame();

    // The setting names: "vx.player.<kind>" + ".site", and the autosaved frame.
    std::string key() const;
    std::string frameKey() const;

private:
    void wireSurface();
    void ensureSiteView(int index);
    std::optional<std::string> downloadDestination(std::uint64_t download,
                                                   const std::string& suggested);
    void downloadFinished(std::uint64_t download);
    SiteNavigation decideNavigation(const std::string& url);

    PlayerKind kind_;
    PlayerContext& context_;
    std::vector<PlayerSite> list_;
    std::unique_ptr<PlayerSurface> surface_;
    int current_ = 0;
    std::optional<Rect> frameBeforeFill_;
    std::optional<Rect> hostFrame_;
    std::map<std::uint64_t, std::filesystem::path> downloads_;
    bool placedBefore_ = false;
    std::function<void(bool active)> activeObserver_;
};

}  // namespace vx
