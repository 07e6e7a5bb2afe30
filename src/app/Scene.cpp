#include "app/Scene.h"

#include <utility>

#include "webhost/WebViewController.h"

namespace vx {

Scene::Scene(SceneSession session, std::unique_ptr<Window> window,
             std::shared_ptr<WindowSceneDelegate> delegate)
    : session_(std::move(session)), delegate_(std::move(delegate)), window_(std::move(window)) {}

Scene::~Scene() = default;

void Scene::setTitle(const std::string& title) {
    title_ = title;
    window_->setTitle(title);
}

void Scene::setUserActivity(UserActivity activity) {
    userActivity_ = std::move(activity);
}

void Scene::activate() {
    window_->present();
}

void Scene::setRootController(std::shared_ptr<WebViewController> controller) {
    rootController_ = std::move(controller);
}

}  // namespace vx
