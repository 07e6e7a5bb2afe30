#pragma once

#include <functional>
#include <string>

namespace vx {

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
};

}  // namespace vx
