/*
 * Joins audience screens from the Audience to the scenes that show them, and lets the Audience
 * open, close and list windows through the attached scene manager. showAudience asks the Audience
 * for a screen, puts its web view into the scene's window and records the pair in screens_.
 * audienceSceneDidDisconnect removes that pair and hands the screen back. The opening_ and
 * closeWhenShown_ flags tie openAudienceWindow, closeAudienceWindow and showAudience together:
 * while a request is pending, no second one is made, and a close asked for meanwhile is carried
 * out when the scene shows.
 */
#include "app/AudiencePresenter.h"

#include <algorithm>
#include <utility>

#include "app/Scene.h"
#include "app/SceneDelegate.h"
#include "app/SceneManager.h"
#include "services/AudienceViewController.h"
#include "webhost/WebViewController.h"

namespace vx {

AudiencePresenter::~AudiencePresenter() {
    // Withdraws this object from the Audience, so the Audience does not keep its address after
    // destruction.
    if (audience_) audience_->setScenes(nullptr);
}

void AudiencePresenter::attach(SceneManager* scenes) {
    scenes_ = scenes;
    // The presenter is offered to the Audience only while a scene manager is attached, because
    // without scenes_ the window methods return at once.
    if (audience_) audience_->setScenes(scenes ? this : nullptr);
}

void AudiencePresenter::showAudience(Scene& scene) {
    if (!audience_) return;
    auto screen = audience_->connectScreen();
    // A screen without a web view is still recorded below, so its scene's disconnect still returns
    // it to the Audience.
    if (auto* view = screen->webView()) scene.window().setContent(*view);
    screens_.emplace_back(&scene, std::move(screen));
    if (!std::dynamic_pointer_cast<SceneDelegate>(scene.delegate())) return;
    opening_ = false;
    // std::exchange reads and clears the deferred close in one step, so a close requested during
    // opening runs once, after the screen is in place.
    if (std::exchange(closeWhenShown_, false) && scenes_) {
        scenes_->requestSceneSessionDestruction(scene);
    }
}

void AudiencePresenter::audienceSceneDidDisconnect(Scene& scene) {
    auto found = std::find_if(screens_.begin(), screens_.end(),
                              [&scene](const auto& entry) { return entry.first == &scene; });
    if (found == screens_.end()) return;
    // The screen is moved out before the erase so it is still alive when disconnectScreen receives
    // it.
    auto screen = std::move(found->second);
    screens_.erase(found);
    audience_->disconnectScreen(*screen);
}

std::optional<Rect> AudiencePresenter::externalScreenFrame() const {
    return audience_ ? audience_->externalScreenFrame() : std::nullopt;
}

void AudiencePresenter::openAudienceWindow() {
    if (!scenes_) return;
    if (auto scene = audienceScene()) {
        scenes_->activate(scene);
        return;
    }
    closeWhenShown_ = false;
    // A second open while a request is pending only clears the queued close; showAudience resets
    // opening_ when the scene arrives.
    if (std::exchange(opening_, true)) return;
    scenes_->requestScene(UserActivity{SceneDelegate::kAudienceActivityType, Json::object()}, {});
}

void AudiencePresenter::closeAudienceWindow() {
    if (!scenes_) return;
    if (auto scene = audienceScene()) {
        scenes_->requestSceneSessionDestruction(*scene);
    } else if (opening_) {
        // No window exists yet but one was requested: showAudience destroys it as soon as it
        // connects.
        closeWhenShown_ = true;
    }
}

std::vector<std::shared_ptr<WebViewController>> AudiencePresenter::pageControllers() const {
    std::vector<std::shared_ptr<WebViewController>> controllers;
    if (!scenes_) return controllers;
    for (const auto& scene : scenes_->connectedScenes()) {
        const auto& controller = scene->rootController();
        if (controller && controller->webView()) controllers.push_back(controller);
    }
    return controllers;
}

std::shared_ptr<Scene> AudiencePresenter::audienceScene() const {
    if (!scenes_) return nullptr;
    for (const auto& scene : scenes_->connectedScenes()) {
        auto delegate = std::dynamic_pointer_cast<SceneDelegate>(scene->delegate());
        // The first connected scene whose SceneDelegate reports isAudience is returned;
        // external-display scenes are not counted here.
        if (delegate && delegate->isAudience()) return scene;
    }
    return nullptr;
}

}  // namespace vx
