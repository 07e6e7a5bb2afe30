#pragma once

#include <string>

namespace vx {

// How a scene of a given role is set up: its configuration's name and its delegate's kind.
struct SceneConfiguration {
    enum class DelegateClass { sceneDelegate, externalDisplaySceneDelegate };

    static constexpr const char* kDefaultName = "Default Configuration";
    static constexpr const char* kExternalDisplayName = "External Display";

    std::string name;
    std::string role;
    DelegateClass delegateClass = DelegateClass::sceneDelegate;

    bool operator==(const SceneConfiguration&) const = default;
};

}  // namespace vx
