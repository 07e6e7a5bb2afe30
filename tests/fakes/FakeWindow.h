#pragma once

#include <functional>
#include <string>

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

    Size minimumSize() const { return minimumSize_; }
    Size defaultSize() const { return defaultSize_; }
    const WebView* content() const { return content_; }
    int presentCount() const { return presentCount_; }
    bool closed() const { return closed_; }
    void setActive(bool active) { active_ = active; }

    // The owner has let go of the window.
    void release() { released_ = true; }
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
    std::function<void()> onClosed_;
};

}  // namespace vx::test
