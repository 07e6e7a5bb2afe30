/*
 * Wraps one window with its session, delegate, title, activity and root controller. Each mutator
 * first checks it runs on the main queue's thread, then updates the record, and the title setter
 * keeps the stored title and the window's title in step.
 */
#include "app/Scene.h"

#include <utility>

#include "app/SceneDelegate.h"
#include "core/ThreadCheck.h"
#include "webhost/WebViewController.h"

namespace vx {

// Members are built in declaration order, not the order listed here; queue_ is a reference, so the
// queue must outlive the scene.
Scene::Scene(SceneSession session, std::unique_ptr<Window> window,
             std::shared_ptr<WindowSceneDelegate> delegate, const MainQueue& queue)
    : session_(std::move(session)),
      delegate_(std::move(delegate)),
      window_(std::move(window)),
      queue_(queue) {}

Scene::~Scene() = default;

void Scene::setTitle(const std::string& title) {
    VX_MAIN_THREAD_ONLY(queue_);
    title_ = title;
    window_->setTitle(title);
}

void Scene::setUserActivity(UserActivity activity) {
    VX_MAIN_THREAD_ONLY(queue_);
    userActivity_ = std::move(activity);
}

void Scene::activate() {
    VX_MAIN_THREAD_ONLY(queue_);
    window_->present();
}

void Scene::toggleFullScreen() {
    VX_MAIN_THREAD_ONLY(queue_);
    // Only a SceneDelegate has a full screen; for any other delegate the cast gives null and
    // nothing happens.
    if (auto* delegate = dynamic_cast<SceneDelegate*>(delegate_.get()))
        delegate->toggleFullScreen();
}

void Scene::setRootController(std::shared_ptr<WebViewController> controller) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Replacing the controller releases the previous one here.
    rootController_ = std::move(controller);
}

}  // namespace vx
