#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Rect.h"
#include "platform/Screen.h"

namespace vx {

class BrowserView;
class FloatingLayer;
class WebView;

struct Size {
    double width = 0;
    double height = 0;
};

// One top-level window of the desktop.
class Window {
public:
    virtual ~Window() = default;

    virtual void setTitle(const std::string& title) = 0;
    virtual std::string title() const = 0;
    virtual void setMinimumSize(Size size) = 0;
    virtual void setDefaultSize(Size size) = 0;
    // Shows `view` filling the window; the window keeps no ownership of it.
    virtual void setContent(WebView& view) = 0;
    virtual void present() = 0;
    virtual void close() = 0;
    // True while this is the window that has the keyboard focus.
    virtual bool isActive() const = 0;
    // Called when the window has been closed and is gone (by the user or by `close`).
    virtual void setOnClosed(std::function<void()> closed) = 0;
    // Called when the window gains or loses the keyboard focus.
    virtual void setOnActiveChanged(std::function<void()> changed) = 0;
    // When set, a close asked for by the user or the desktop calls this instead of closing; the
    // owner closes the window with `close` once it is ready.
    virtual void setOnCloseRequest(std::function<void()> request) = 0;

    // The window's frame, origin top-left (see Screen::bounds); none when the desktop does not
    // tell. Where the desktop keeps window positions to itself, only the size is real.
    virtual std::optional<Rect> frame() const = 0;
    // The window's frame in desktop coordinates (see Screen::frame), only where the desktop tells
    // where the window is and once it shows; none elsewhere.
    virtual std::optional<Rect> placedFrame() const { return std::nullopt; }
    // Asks the desktop for this frame; where it places windows itself, the nearest it allows.
    virtual void setFrame(Rect frame) = 0;
    // Shows the window full screen on the monitor whose geometry is `monitor` (one of
    // Platform::monitors); a monitor that is not there changes nothing.
    virtual void fullscreenOn(Rect monitor) = 0;
    // Leaves the application's menu bar out of this window, also when the menu is built again.
    virtual void hideMenuBar() = 0;
    // The screen the window is on (before it shows: the first screen); none without one.
    virtual std::optional<Screen> screen() const = 0;
    // The layer the window's floating panels live in; none where the window has none.
    virtual FloatingLayer* floatingLayer() { return nullptr; }
    // Crossfades from the content to `browser` over it; none crossfades back to the content. The
    // floating panels stay above both. The window keeps no ownership of the browser.
    virtual void showBrowser(BrowserView* browser) = 0;
};

}  // namespace vx
