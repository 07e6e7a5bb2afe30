#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlayerSurface.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitDownload WebKitDownload;
typedef struct _GSimpleActionGroup GSimpleActionGroup;

namespace vx {

class GtkPlayerSurfaces;
class ScriptMessageRouter;

// A player window on GTK: a GtkApplicationWindow whose header bar holds the site switcher (linked
// toggle buttons) at the start and the fill, web-browser, VX Office browser and menu buttons at
// the end, over a GtkStack of one WebKitWebView per site. On X11 it has no taskbar or pager
// entry, floats through the window manager's "above" state, and is placed through Xlib; elsewhere
// the compositor places it. Main thread only.
class GtkPlayerSurface final : public PlayerSurface {
public:
    GtkPlayerSurface(GtkPlayerSurfaces& owner, GtkApplication* application,
                     const std::string& title, const std::vector<std::string>& siteNames,
                     const Rect& frame);
    ~GtkPlayerSurface() override;
    GtkPlayerSurface(const GtkPlayerSurface&) = delete;
    GtkPlayerSurface& operator=(const GtkPlayerSurface&) = delete;

    void setEvents(PlayerSurfaceEvents events) override { events_ = std::move(events); }
    std::optional<Screen> screen() const override;
    std::vector<Rect> visibleFrames() const override;
    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    bool isVisible() const override;
    bool isActive() const override;
    bool isFullscreen() const override;
    void present() override;
    void orderOut() override;
    void setFloating(bool floating) override;
    bool hasSiteView(int index) const override;
    void makeSiteView(int index, const std::string& url, double zoom) override;
    void showSiteView(int index) override;
    void loadInSiteView(int index, const std::string& url) override;
    void setSiteZoom(int index, double zoom) override;
    std::string siteViewUrl(int index) const override;

    GtkWindow* window() const;
    const PlayerSurfaceEvents& events() const { return events_; }
    // The site view shown now, if any.
    WebKitWebView* shownView() const;

    // The engine's downloads of this window's views.
    void downloadStarted(WebKitDownload* download);

    struct Signals;

private:
    void applyFrame();
    void sendAbove();

    GtkPlayerSurfaces& owner_;
    PlayerSurfaceEvents events_;
    GObjectPtr<GtkWindow> window_;
    GObjectPtr<GSimpleActionGroup> actions_;
    GtkWidget* stack_ = nullptr;
    std::vector<GtkWidget*> switcher_;
    struct SiteView {
        GObjectPtr<WebKitWebView> view;
        std::unique_ptr<ScriptMessageRouter> router;
        std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
    };
    std::map<int, SiteView> views_;
    std::optional<int> shown_;
    Rect frame_;
    bool floating_ = false;
    bool selecting_ = false;  // the switcher is being set from code, not by the user
    std::uint64_t nextDownload_ = 1;
};

}  // namespace vx
