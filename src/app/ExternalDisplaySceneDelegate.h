#pragma once

#include <memory>

#include "app/WindowSceneDelegate.h"

namespace vx {

class AudiencePresenter;

// The delegate of a scene on an external display: its window shows an audience screen for as
// long as the scene is connected, whether or not a presentation runs.
class ExternalDisplaySceneDelegate final : public WindowSceneDelegate {
public:
    // `presenter` must outlive the delegate.
    explicit ExternalDisplaySceneDelegate(AudiencePresenter& presenter) : presenter_(presenter) {}

    void sceneWillConnect(Scene& scene, const ConnectionOptions& options) override;
    void sceneDidDisconnect(Scene& scene) override;

    // The scene whose window shows the screen; none before it connects and after it goes.
    std::shared_ptr<Scene> scene() const { return scene_.lock(); }

private:
    AudiencePresenter& presenter_;
    std::weak_ptr<Scene> scene_;
};

}  // namespace vx
