/*
 * Builds one desktop window around a page host. `open` makes the window, sets its title and sizes,
 * wires a WebViewController to the scene, loads the view into the window and presents it. Later
 * calls only retitle the window, record the activity or bring the window forward.
 */
#include "app/ShellScene.h"

#include <utility>

#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

std::shared_ptr<ShellScene> ShellScene::open(AppContext& context,
                                             const std::optional<std::string>& path) {
    auto scene = std::make_shared<ShellScene>(Token{}, context.platform.makeWindow());
    auto& window = *scene->window_;
    window.setTitle(kDefaultTitle);
    window.setMinimumSize(kMinimumSize);
    window.setDefaultSize(kDefaultSize);

    auto controller = WebViewController::create(context, path);
    controller->setScene(scene);
    controller->loadView();
    window.setContent(*controller->webView());
    scene->controller_ = controller;

    controller->viewDidLoad();
    window.present();
    return scene;
}

// The private Token keeps code outside the class from calling this constructor, so every
// ShellScene comes from `open` and is owned by a shared_ptr, as enable_shared_from_this needs.
ShellScene::ShellScene(Token, std::unique_ptr<Window> window) : window_(std::move(window)) {}

ShellScene::~ShellScene() = default;

void ShellScene::setTitle(const std::string& title) {
    window_->setTitle(title);
}

void ShellScene::setUserActivity(UserActivity activity) {
    userActivity_ = std::move(activity);
}

void ShellScene::activate() {
    window_->present();
}

}  // namespace vx
