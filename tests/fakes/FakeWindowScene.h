/*
 * Stands in for a window scene. The setters and actions only store the latest title and activity
 * or bump counters, which the test reads back through the const getters. window() hands out a fake
 * window that the scene owns.
 */
#pragma once

#include <optional>
#include <string>

#include "fakes/FakeWindow.h"
#include "webhost/WindowScene.h"

namespace vx::test {

// A window scene that records what its controller tells it.
class FakeWindowScene final : public WindowScene {
public:
    void setTitle(const std::string& title) override { title_ = title; }
    void setUserActivity(UserActivity activity) override { activity_ = std::move(activity); }
    void activate() override { ++activations_; }
    Window& window() override { return window_; }
    void toggleFullScreen() override { ++fullScreenToggles_; }

    const std::string& title() const { return title_; }
    const std::optional<UserActivity>& activity() const { return activity_; }
    int activations() const { return activations_; }
    int fullScreenToggles() const { return fullScreenToggles_; }

private:
    std::string title_;
    // Empty until a controller sets an activity, so a test can tell "never set" from a set but
    // empty activity.
    std::optional<UserActivity> activity_;
    int activations_ = 0;
    int fullScreenToggles_ = 0;
    FakeWindow window_;
};

}  // namespace vx::test
