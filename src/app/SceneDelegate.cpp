#include "app/SceneDelegate.h"

#include <algorithm>
#include <utility>

#include "app/AudiencePresenter.h"
#include "app/FullScreenGeometry.h"
#include "app/Scene.h"
#include "app/SceneManager.h"
#include "core/ThreadCheck.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

// Asks the desktop for a frame for the scene's window; a refusal changes nothing.
void requestSystemFrame(const Rect& frame, Scene& scene) {
    scene.window().setFrame(frame);
}

std::optional<UserActivity> firstActivityOfType(const std::vector<UserActivity>& activities,
                                                const char* type) {
    auto found =
        std::find_if(activities.begin(), activities.end(),
                     [type](const UserActivity& activity) { return activity.type == type; });
    if (found == activities.end()) return std::nullopt;
    return *found;
}

// The page path a new window starts on: the first window activity it was asked for, else the
// activity it is restored from, whatever its type.
std::optional<std::string> startPath(const Scene& scene, const ConnectionOptions& options) {
    auto activity = firstActivityOfType(options.userActivities, UserActivity::kWindowType);
    if (!activity) activity = scene.session().stateRestorationActivity;
    if (!activity) return std::nullopt;
    return activity->path();
}

// Runs `close` once: whichever of the page's answer and the time-out comes first.
struct CloseOnce {
    std::function<void()> close;
    MainQueue::TimerId timer = 0;
};

}  // namespace

SceneDelegate::SceneDelegate(SceneManager& scenes) : scenes_(scenes) {}

void SceneDelegate::sceneWillConnect(Scene& scene, const ConnectionOptions& options) {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    if (firstActivityOfType(options.userActivities, kAudienceActivityType)) {
        showAudience(scene);
        return;
    }
    const auto& restored = scene.session().stateRestorationActivity;
    if (restored && restored->type == kAudienceActivityType) {
        // An audience window is never restored.
        scenes_.requestSceneSessionDestruction(scene);
        return;
    }

    auto& context = scenes_.context();
    auto controller = WebViewController::create(context, startPath(scene, options));
    auto& window = scene.window();
    window.setMinimumSize(kMinimumSize);
    window.setDefaultSize(kDefaultSize);
    scene.setTitle(kDefaultTitle);

    scene_ = scene.weak_from_this();
    controller->setScene(scene_);
    controller->loadView();
    window.setContent(*controller->webView());
    scene.setRootController(controller);
    controller->viewDidLoad();
    window.present();

    scheduleHook(kHookDelaySeconds);
    if (!options.openedFiles.empty()) controller->openIncoming(options.openedFiles);
}

void SceneDelegate::sceneDidBecomeActive(Scene& /*scene*/) {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    if (auto controller = rootController()) controller->runScript(kActivateScript);
    hookGreenButton();
    // In full screen the desktop would be asked to hide its dock and top bar as well; this
    // desktop has no such request, so nothing is hidden.
}

void SceneDelegate::sceneWillResignActive(Scene& /*scene*/) {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    keepSafe();
}

void SceneDelegate::sceneDidDisconnect(Scene& scene) {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    if (isAudience_) scenes_.presenter().audienceSceneDidDisconnect(scene);
    // A window that closed through sceneShouldClose has already kept its work safe.
    if (!keptSafeForClose_) keepSafe();
}

std::optional<UserActivity> SceneDelegate::stateRestorationActivity(const Scene& scene) const {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    if (isAudience_) return UserActivity{kAudienceActivityType, Json::object()};
    if (const auto& controller = scene.rootController()) return controller->restorationActivity();
    return std::nullopt;
}

void SceneDelegate::sceneOpenFiles(Scene& /*scene*/,
                                   const std::vector<std::filesystem::path>& files) {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    if (auto controller = rootController()) controller->openIncoming(files);
}

void SceneDelegate::sceneShouldClose(Scene& /*scene*/, std::function<void()> close) {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    auto controller = rootController();
    if (!controller) {
        close();
        return;
    }
    keptSafeForClose_ = true;
    auto& queue = scenes_.context().platform.mainQueue();
    auto once = std::make_shared<CloseOnce>(CloseOnce{std::move(close)});
    auto closeNow = [once, &queue] {
        if (!once->close) return;
        queue.cancel(once->timer);
        std::exchange(once->close, nullptr)();
    };
    once->timer = queue.postAfter(kCloseWaitSeconds, closeNow);
    controller->webView()->evaluate(WebViewController::kKeepSafeScript, {},
                                    [closeNow](const ScriptResult&) { closeNow(); });
}

void SceneDelegate::toggleFullScreen() {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    auto scene = scene_.lock();
    if (!scene) return;
    isFullScreen_ = !isFullScreen_;
    // Entering would ask the desktop to hide its dock; this desktop has no such request.
    scenes_.scenesChanged();

    auto screen = scene->window().screen();
    if (!screen) return;
    Rect aim;
    if (isFullScreen_) {
        frameBefore_ = scene->window().frame();
        aim = screen->bounds;
    } else {
        aim = frameBefore_ ? *frameBefore_ : centredWindowFrame(screen->bounds);
    }

    auto& queue = scenes_.context().platform.mainQueue();
    std::weak_ptr<SceneDelegate> weakSelf = weak_from_this();
    queue.postAfter(kFrameRequestDelaySeconds, [scene, weakSelf, aim, bounds = screen->bounds] {
        auto target = aim;
        auto self = weakSelf.lock();
        if (self && self->isFullScreen_) {
            // Measured now: the desktop's bars may have moved since the toggle.
            auto now = scene->window().screen();
            target = fullScreenFrame(bounds, now ? std::optional(now->frame) : std::nullopt,
                                     now ? std::optional(now->visibleFrame) : std::nullopt);
        }
        requestSystemFrame(target, *scene);
        if (self) self->scheduleHook(kRehookDelaySeconds);
    });
}

void SceneDelegate::showAudience(Scene& scene) {
    VX_MAIN_THREAD_ONLY(scenes_.context().platform.mainQueue());
    isAudience_ = true;
    scene_ = scene.weak_from_this();
    auto& presenter = scenes_.presenter();
    auto& window = scene.window();
    scene.setTitle(kAudienceTitle);
    window.setMinimumSize(kAudienceMinimumSize);
    window.hideMenuBar();
    presenter.showAudience(scene);
    window.present();
    if (auto frame = presenter.externalScreenFrame()) {
        scenes_.context().platform.mainQueue().postAfter(kAudienceFrameDelaySeconds,
                                                         [held = scene_.lock(), frame = *frame] {
                                                             // The desktop places windows itself:
                                                             // full screen is how one reaches a
                                                             // monitor.
                                                             held->window().fullscreenOn(frame);
                                                         });
    }
}

std::shared_ptr<WebViewController> SceneDelegate::rootController() const {
    auto scene = scene_.lock();
    if (!scene || !scene->rootController() || !scene->rootController()->webView()) return nullptr;
    return scene->rootController();
}

void SceneDelegate::keepSafe() const {
    if (auto controller = rootController())
        controller->runScript(WebViewController::kKeepSafeScript);
}

void SceneDelegate::hookGreenButton() {
    // The window's zoom button would be pointed at toggleFullScreen here. Desktop title bars
    // offer no such button to hook, so there is nothing to do; the calls stay so that the
    // moments a button would be renewed are kept in one place.
}

void SceneDelegate::scheduleHook(double seconds) {
    scenes_.context().platform.mainQueue().postAfter(seconds, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) self->hookGreenButton();
    });
}

}  // namespace vx
