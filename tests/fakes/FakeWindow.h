#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace vx::test {

// A window that records what it is asked to do. Like FakeWebView, it outlives its owner.
class FakeWindow final : public Window {
public:
    void setTitle(const std::string& title) override { title_ = title; }
    std::string title() const override { return title_; }
    void setMinimumSize(Size size) override { minimumSize_ = size; }
    void setDefaultSize(Size size) override { defaultSize_ = size; }
    void setContent(WebView& view) override { content_ = &view; }
    void present() override { ++presentCount_; }
    // Closes the window as the user would; the close notification follows at once.
    void close() override;
    bool isActive() const override { return active_; }
    void setOnClosed(std::function<void()> closed) override { onClosed_ = std::move(closed); }
    void setOnActiveChanged(std::function<void()> changed) override {
        onActiveChanged_ = std::move(changed);
    }
    void setOnCloseRequest(std::function<void()> request) override {
        onCloseRequest_ = std::move(request);
    }
    std::optional<Rect> frame() const override { return frame_; }
    std::optional<Rect> placedFrame() const override { return placedFrame_; }
    // Takes the frame as asked, as a desktop that places windows freely would.
    void setFrame(Rect frame) override;
    // Takes the monitor's geometry as its frame, as full screen there would.
    void fullscreenOn(Rect monitor) override;
    void hideMenuBar() override { menuBarHidden_ = true; }
    std::optional<Screen> screen() const override { return screen_; }
    FloatingLayer* floatingLayer() override { return floatingLayer_; }
    void showBrowser(BrowserView* browser) override { browser_ = browser; }

    Size minimumSize() const { return minimumSize_; }
    Size defaultSize() const { return defaultSize_; }
    const WebView* content() const { return content_; }
    // The browser shown over the content; none while the content shows.
    const BrowserView* shownBrowser() const { return browser_; }
    int presentCount() const { return presentCount_; }
    bool menuBarHidden() const { return menuBarHidden_; }
    bool closed() const { return closed_; }
    // Gives or takes the focus, telling the owner when that changes something.
    void setActive(bool active);
    // The user asks to close the window (its close button).
    void requestClose();
    void placeFrame(std::optional<Rect> frame) { frame_ = frame; }
    // Where the desktop tells the window is, in desktop coordinates; none by default.
    void setPlacedFrame(std::optional<Rect> frame) { placedFrame_ = frame; }
    void placeOnScreen(std::optional<Screen> screen) { screen_ = screen; }
    // The layer the window's panels go to; the test keeps it alive.
    void setFloatingLayer(FloatingLayer* layer) { floatingLayer_ = layer; }
    // Every frame asked for, in order.
    const std::vector<Rect>& frameRequests() const { return frameRequests_; }
    // Every monitor the window was asked to fill, in order.
    const std::vector<Rect>& fullscreenRequests() const { return fullscreenRequests_; }

    // The owner has let go of the window.
    // Its callbacks go with it, as a real window's signal handlers would.
    void release();
    bool released() const { return released_; }

private:
    std::string title_;
    Size minimumSize_;
    Size defaultSize_;
    const WebView* content_ = nullptr;
    int presentCount_ = 0;
    bool closed_ = false;
    bool active_ = false;
    bool released_ = false;
    bool menuBarHidden_ = false;
    std::function<void()> onClosed_;
    std::function<void()> onActiveChanged_;
    std::function<void()> onCloseRequest_;
    std::optional<Rect> frame_;
    std::optional<Rect> placedFrame_;
    std::optional<Screen> screen_;
    std::vector<Rect> frameRequests_;
    std::vector<Rect> fullscreenRequests_;
    FloatingLayer* floatingLayer_ = nullptr;
    BrowserView* browser_ = nullptr;
};

}  // namespace vx::test
