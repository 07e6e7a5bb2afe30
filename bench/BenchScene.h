#pragma once

#include <string>

#include "platform/Window.h"
#include "webhost/WindowScene.h"

namespace vx::bench {

// The scene of a bench's window: it shows the window and takes its title, nothing more.
class BenchScene final : public WindowScene {
public:
    explicit BenchScene(Window& window) : window_(window) {}
    void setTitle(const std::string& title) override { window_.setTitle(title); }
    void setUserActivity(UserActivity) override {}
    void activate() override { window_.present(); }
    Window& window() override { return window_; }
    void toggleFullScreen() override {}

private:
    Window& window_;
};

}  // namespace vx::bench
