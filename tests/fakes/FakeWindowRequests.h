/*
 * Stands in for window requests: each activation and scene request lands in a public vector for
 * the test to read afterwards, and supportsMultipleWindows answers whatever the test stored in
 * multipleWindows.
 */
#pragma once

#include <memory>
#include <vector>

#include "webhost/WindowRequests.h"

namespace vx::test {

// Records the windows controllers ask for, and opens none.
class FakeWindowRequests final : public WindowRequests {
public:
    struct SceneRequest {
        UserActivity activity;
        std::weak_ptr<WindowScene> requester;
    };

    bool supportsMultipleWindows() const override { return multipleWindows; }
    void activate(std::weak_ptr<WindowScene> scene) override { activations.push_back(scene); }
    void requestScene(UserActivity activity, std::weak_ptr<WindowScene> requester) override {
        sceneRequests.push_back(SceneRequest{std::move(activity), std::move(requester)});
    }

    // True by default, so controllers see multiple windows unless a test clears it.
    bool multipleWindows = true;
    std::vector<std::weak_ptr<WindowScene>> activations;
    std::vector<SceneRequest> sceneRequests;
};

}  // namespace vx::test
