#pragma once

#include <optional>
#include <string>

#include "webhost/UserActivity.h"

namespace vx {

// What outlives a scene's window: the role it plays and the activity it is restored from.
struct SceneSession {
    // An ordinary window of the application.
    static constexpr const char* kApplicationRole = "application";
    // A screen the presenter shows its audience on; the second kind takes no input.
    static constexpr const char* kExternalDisplayRole = "external-display";
    static constexpr const char* kExternalDisplayNonInteractiveRole =
        "external-display-non-interactive";

    std::string role = kApplicationRole;
    // The activity the scene was saved with when the program last quit; none for a new scene.
    std::optional<UserActivity> stateRestorationActivity;
};

}  // namespace vx
