/*
 * Shows an audience screen on an external display's scene. It records the scene weakly and shows
 * the presenter's screen on connect, and reports the disconnect to the presenter only once.
 */
#include "app/ExternalDisplaySceneDelegate.h"

#include "app/AudiencePresenter.h"
#include "app/Scene.h"

namespace vx {

void ExternalDisplaySceneDelegate::sceneWillConnect(Scene& scene,
                                                    const ConnectionOptions& /*options*/) {
    scene_ = scene.weak_from_this();
    presenter_.showAudience(scene);
    scene.window().present();
}

void ExternalDisplaySceneDelegate::sceneDidDisconnect(Scene& scene) {
    if (scene_.expired()) return;
    presenter_.audienceSceneDidDisconnect(scene);
    scene_.reset();
}

}  // namespace vx
