#pragma once

#include <optional>
#include <string>

#include "platform/gtk/GtkDesktopWindow.h"
#include "webhost/WindowScene.h"

namespace vx::e2e {

// A controller's window scene over a real window: the title goes to the window, the activity is
// kept for the test to read.
class DesktopWindowScene final : public WindowScene {
public:
    explicit DesktopWindowScene(GtkDesktopWindow& window) : window_(window) {}

    void setTitle(const std::string& title) override { window_.setTitle(title); }
    void setUserActivity(UserActivity activity) override { activity_ = std::move(activity); }
    void activate() override { window_.present(); }
    Window& window() override { return window_; }
    void toggleFullScreen() override { ++fullScreenToggles_; }

    const std::optional<UserActivity>& activity() const { return activity_; }
    int fullScreenToggles() const { return fullScreenToggles_; }

private:
    GtkDesktopWindow& window_;
    std::optional<UserActivity> activity_;
    int fullScreenToggles_ = 0;
};

}  // namespace vx::e2e
