#pragma once

#include "app/WindowSceneDelegate.h"

namespace vx {

// The delegate of a scene on an external display. It shows nothing of its own: the presenter
// puts its audience screen there.
class ExternalDisplaySceneDelegate final : public WindowSceneDelegate {
public:
    void sceneWillConnect(Scene& /*scene*/, const ConnectionOptions& /*options*/) override {}
};

}  // namespace vx
