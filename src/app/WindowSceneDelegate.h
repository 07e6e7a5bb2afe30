#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/ConnectionOptions.h"
#include "webhost/UserActivity.h"

namespace vx {

class Scene;

// What a scene tells its delegate over its life. Main thread only.
class WindowSceneDelegate {
public:
    virtual ~WindowSceneDelegate() = default;

    virtual void sceneWillConnect(Scene& scene, const ConnectionOptions& options) = 0;
    virtual void sceneDidBecomeActive(Scene& /*scene*/) {}
    virtual void sceneWillResignActive(Scene& /*scene*/) {}
    virtual void sceneDidDisconnect(Scene& /*scene*/) {}
    // The activity that reopens the scene at the next start; none keeps it from coming back.
    virtual std::optional<UserActivity> stateRestorationActivity(const Scene& /*scene*/) const {
        return std::nullopt;
    }
    // Files the desktop hands to the scene's window.
    virtual void sceneOpenFiles(Scene& /*scene*/,
                                const std::vector<std::filesystem::path>& /*files*/) {}
    // The window is asked to close: calls `close` once it may, exactly once.
    virtual void sceneShouldClose(Scene& /*scene*/, std::function<void()> close) { close(); }
};

}  // namespace vx
