#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "platform/Rect.h"
#include "platform/Screen.h"

namespace vx {

// What a site view's engine lets its page do next.
enum class SiteNavigation { allow, download, cancel };

// What a player window's desktop side asks of its owner and tells it. Every call comes on the
// main thread; the owner sets them all before the window shows.
struct PlayerSurfaceEvents {
    std::function<void()> closeRequested;  // the close button and Ctrl+W
    std::function<void(int index)> sitePicked;
    std::function<void()> fillTapped;
    std::function<void()> openInWebBrowser;
    std::function<void()> openInOfficeBrowser;
    std::function<void(int step)> zoomStep;  // +1 bigger, -1 smaller, 0 actual size
    std::function<void(bool active)> activeChanged;
    std::function<void()> sizeChanged;
    // A navigation of any frame, or a window a page opens: the address it goes to.
    std::function<SiteNavigation(const std::string& url)> decideNavigation;
    // A response to show: whether the engine can show its type, and its Content-Disposition.
    std::function<SiteNavigation(bool canShow, const std::string& disposition)> decideResponse;
    // The page's "vxFullscreen" message, with whether its frame is the main frame.
    std::function<void(const Json& body, bool isMainFrame)> pageFullscreen;
    // A download of a site view wants a file: the path to write, or nothing to stop it.
    std::function<std::optional<std::string>(std::uint64_t download, const std::string& suggested)>
        downloadDestination;
    std::function<void(std::uint64_t download)> downloadFinished;
    std::function<void(std::uint64_t download)> downloadFailed;
};

// The desktop side of one player window: a window with a site switcher and three buttons in its
// header bar, and one web view per site in a stack below it, each kept alive while another is
// shown. Frames are in desktop coordinates: origin at the bottom-left of the first screen, y up.
class PlayerSurface {
public:
    virtual ~PlayerSurface() = default;

    virtual void setEvents(PlayerSurfaceEvents events) = 0;

    // The screen the window is on (the first screen before it shows); nothing without a screen.
    virtual std::optional<Screen> screen() const = 0;
    // The visible frame of every screen.
    virtual std::vector<Rect> visibleFrames() const = 0;
    virtual Rect frame() const = 0;
    // Moves and sizes the window where the desktop allows it.
    virtual void setFrame(const Rect& frame) = 0;

    virtual bool isVisible() const = 0;
    virtual bool isActive() const = 0;
    // In the desktop's own full screen (which keeps its level).
    virtual bool isFullscreen() const = 0;
    // Shows the window, brings it to the front and makes it active.
    virtual void present() = 0;
    virtual void orderOut() = 0;
    // Keeps the window above other programs' windows, or lets it sink among them.
    virtual void setFloating(bool floating) = 0;

    virtual bool hasSiteView(int index) const = 0;
    // Makes site `index`'s view at `zoom` and starts loading `url` in it.
    virtual void makeSiteView(int index, const std::string& url, double zoom) = 0;
    // Shows that site's view below the header bar and selects it in the switcher.
    virtual void showSiteView(int index) = 0;
    virtual void loadInSiteView(int index, const std::string& url) = 0;
    virtual void setSiteZoom(int index, double zoom) = 0;
    // The address the site's view shows; empty when it has none yet.
    virtual std::string siteViewUrl(int index) const = 0;
};

// Makes player windows.
class PlayerSurfaces {
public:
    virtual ~PlayerSurfaces() = default;
    // The first screen; nothing without a screen.
    virtual std::optional<Screen> mainScreen() const = 0;
    // A hidden window titled `title` at `frame` with one switcher segment per site name.
    virtual std::unique_ptr<PlayerSurface> make(const std::string& title,
                                                const std::vector<std::string>& siteNames,
                                                const Rect& frame) = 0;
};

}  // namespace vx
