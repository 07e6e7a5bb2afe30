/*
 * Records in memory what an owner does to a player window and its per-site web views. A factory
 * hands every window it makes the same screen. The owner drives a window through its overrides,
 * which set the public fields a test reads. The events given to setEvents are kept so the test can
 * fire them as the user, desktop or engine would. Site views live in a map keyed by site index,
 * and must be made before they are loaded, zoomed or read.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlayerSurface.h"

namespace vx::test {

// A player window in memory: records what its owner does to it and lets a test play the user,
// the desktop and the engine through `events`.
class FakePlayerSurface final : public PlayerSurface {
public:
    // One site's web view: the address it shows now, its zoom and its load history.
    struct SiteView {
        std::string url;
        double zoom = 1;
        std::vector<std::string> loads;  // every address loaded, the first one included
    };

    FakePlayerSurface(std::string title, std::vector<std::string> siteNames, Rect frame,
                      std::optional<Screen> screen)
        : title(std::move(title)),
          siteNames(std::move(siteNames)),
          frame_(frame),
          screen_(std::move(screen)) {}

    void setEvents(PlayerSurfaceEvents made) override { events = std::move(made); }
    std::optional<Screen> screen() const override { return screen_; }
    // One visible frame, the screen's, or none without a screen.
    std::vector<Rect> visibleFrames() const override {
        if (!screen_) return {};
        return {screen_->visibleFrame};
    }
    Rect frame() const override { return frame_; }
    // frameSets counts every call, even one that repeats the same frame.
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        ++frameSets;
    }
    bool isVisible() const override { return visible; }
    bool isActive() const override { return active; }
    bool isFullscreen() const override { return fullscreen; }
    void present() override {
        visible = true;
        ++presents;
    }
    void orderOut() override { visible = false; }
    void setFloating(bool on) override { floating = on; }
    bool hasSiteView(int index) const override { return views.count(index) != 0; }
    // Making a view again at the same index replaces it and restarts its load history with url.
    void makeSiteView(int index, const std::string& url, double zoom) override {
        views[index] = SiteView{url, zoom, {url}};
    }
    void showSiteView(int index) override { shown = index; }
    // at() throws std::out_of_range for an index with no view made.
    void loadInSiteView(int index, const std::string& url) override {
        views.at(index).url = url;
        views.at(index).loads.push_back(url);
    }
    void setSiteZoom(int index, double zoom) override { views.at(index).zoom = zoom; }
    std::string siteViewUrl(int index) const override { return views.at(index).url; }

    std::string title;
    std::vector<std::string> siteNames;
    PlayerSurfaceEvents events;
    std::map<int, SiteView> views;
    // Empty until the owner shows a site view.
    std::optional<int> shown;
    bool visible = false;
    bool active = false;
    bool fullscreen = false;
    // Empty until the owner calls setFloating, so a test can tell never set from set to false.
    std::optional<bool> floating;
    int presents = 0;
    int frameSets = 0;

private:
    Rect frame_;
    std::optional<Screen> screen_;
};

// Makes fake player windows on one screen (or none) and keeps a pointer to each.
class FakePlayerSurfaces final : public PlayerSurfaces {
public:
    explicit FakePlayerSurfaces(std::optional<Screen> screen) : screen_(std::move(screen)) {}
    std::optional<Screen> mainScreen() const override { return screen_; }
    std::unique_ptr<PlayerSurface> make(const std::string& title,
                                        const std::vector<std::string>& siteNames,
                                        const Rect& frame) override {
        auto surface = std::make_unique<FakePlayerSurface>(title, siteNames, frame, screen_);
        // The caller owns the surface; made keeps a pointer to each, in order of making.
        made.push_back(surface.get());
        return surface;
    }
    std::vector<FakePlayerSurface*> made;

private:
    std::optional<Screen> screen_;
};

}  // namespace vx::test
