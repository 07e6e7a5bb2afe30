#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/MainQueue.h"
#include "platform/Window.h"
#include "platform/gtk/GtkFloatingLayer.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace vx {

// A toplevel GTK window: a GtkApplicationWindow of the running application, or a plain window
// when there is none (tests). Its child is an overlay: below, a crossfading stack of the content
// (the page, in an overlay of its own) and the in-app browser; on top, the floating layer. Main
// thread only.
class GtkDesktopWindow final : public Window {
public:
    GtkDesktopWindow(GtkApplication* application, const MainQueue& queue);
    ~GtkDesktopWindow() override;
    GtkDesktopWindow(const GtkDesktopWindow&) = delete;
    GtkDesktopWindow& operator=(const GtkDesktopWindow&) = delete;

    void setTitle(const std::string& title) override;
    std::string title() const override { return title_; }
    void setMinimumSize(Size size) override;
    void setDefaultSize(Size size) override;
    // Takes a GtkWebView; other web views cannot be shown in a GTK window.
    void setContent(WebView& view) override;
    void present() override;
    void close() override;
    bool isActive() const override;
    void setOnClosed(std::function<void()> closed) override;
    void setOnActiveChanged(std::function<void()> changed) override;
    void setOnCloseRequest(std::function<void()> request) override;
    // See GtkWindowGeometry: GTK places windows through the window manager.
    std::optional<Rect> frame() const override;
    std::optional<Rect> placedFrame() const override;
    void setFrame(Rect frame) override;
    void fullscreenOn(Rect monitor) override;
    void hideMenuBar() override;
    std::optional<Screen> screen() const override;
    // Takes a GtkBrowserView; other browser screens cannot be shown in a GTK window.
    void showBrowser(BrowserView* browser) override;
    FloatingLayer* floatingLayer() override { return &layer_; }

    // The GTK window; none once it has been closed.
    GtkWindow* gtkWindow() const { return window_; }
    // The layer over the content where the window's floating panels go.
    GtkFloatingLayer& gtkFloatingLayer() { return layer_; }

    // Renders what the window shows now into a PNG file; false when it could not.
    bool saveSnapshot(const std::filesystem::path& png) const;

    struct Signals;

private:
    // GTK's list of toplevels owns the window, until it is destroyed; a reference of ours would
    // keep a destroyed window from ever saying so.
    GtkWindow* window_;
    const MainQueue& queue_;
    // The window's child: the stack of content and browser, and the floating layer over it.
    GtkWidget* overlay_;
    GtkWidget* stack_;
    GtkWidget* content_;
    GtkFloatingLayer layer_;
    std::string title_;
    std::function<void()> onClosed_;
    std::function<void()> onActiveChanged_;
    std::function<void()> onCloseRequest_;
    bool closed_ = false;
};

}  // namespace vx
