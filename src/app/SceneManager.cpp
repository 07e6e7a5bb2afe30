/*
 * Owns the connected scenes as entries that carry closing, destroying and active flags. connect
 * picks a delegate from the role's configuration, hooks the window's callbacks and lets the
 * delegate build the window. A close request runs closeScene, which asks the delegate before
 * closing the window; the window's closed callback then posts disconnect, which drops the entry,
 * tells the delegate and saves the state. Work posted to the main queue holds a weak copy of
 * self_, so none runs after the manager is destroyed.
 */
#include "app/SceneManager.h"

#include <algorithm>
#include <utility>

#include "app/AppDelegate.h"
#include "app/AudiencePresenter.h"
#include "app/ExternalDisplaySceneDelegate.h"
#include "app/RestorationStore.h"
#include "app/SceneDelegate.h"
#include "core/ThreadCheck.h"
#include "webhost/AppContext.h"

namespace vx {

namespace {

using WeakManager = std::weak_ptr<SceneManager*>;

}  // namespace

SceneManager::SceneManager(AppContext& context, RestorationStore& restoration,
                           AudiencePresenter& presenter)
    : context_(context),
      restoration_(restoration),
      presenter_(presenter),
      self_(std::make_shared<SceneManager*>(this)) {
    // Both registrations are undone in the destructor.
    context_.windows = this;
    presenter_.attach(this);
}

SceneManager::~SceneManager() {
    // Cleared only while the context still points at this manager, so a successor's registration
    // survives.
    if (context_.windows == this) context_.windows = nullptr;
    presenter_.attach(nullptr);
    // The windows go before the manager their callbacks point at.
    for (auto& entry : entries_) {
        // These callbacks capture the manager as a raw this, so they must not outlive it.
        entry.scene->window().setOnClosed(nullptr);
        entry.scene->window().setOnActiveChanged(nullptr);
        entry.scene->window().setOnCloseRequest(nullptr);
    }
}

void SceneManager::start() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // A second start does nothing, so saved sessions are reconnected only once.
    if (started_) return;
    started_ = true;
    // Sessions reconnect in saved order with no connection options; a delegate may reject one by
    // requesting its destruction.
    for (auto& session : restoration_.load()) connect(std::move(session), {});
    auto scenes = connectedScenes();
    bool showsAPage = std::any_of(scenes.begin(), scenes.end(), [](const auto& scene) {
        return scene->rootController() != nullptr;
    });
    // If the state holds only an audience session, its scene is marked destroying and not counted,
    // so a fresh page window opens here.
    if (!showsAPage) connect(SceneSession{}, {});
}

std::vector<std::shared_ptr<Scene>> SceneManager::connectedScenes() const {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    std::vector<std::shared_ptr<Scene>> scenes;
    for (const auto& entry : entries_) {
        // Scenes waiting for their posted destruction are left out.
        if (!entry.destroying) scenes.push_back(entry.scene);
    }
    return scenes;
}

void SceneManager::activate(std::weak_ptr<WindowScene> scene) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    context_.platform.mainQueue().post([scene = std::move(scene)] {
        if (auto alive = scene.lock()) alive->activate();
    });
}

void SceneManager::requestScene(UserActivity activity, std::weak_ptr<WindowScene> /*requester*/) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    requestSceneSessionActivation(ConnectionOptions{{std::move(activity)}, {}});
}

void SceneManager::requestSceneSessionActivation(ConnectionOptions options, std::string role) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Connecting is deferred to the main queue; the new session has the given role and no
    // restoration activity.
    context_.platform.mainQueue().post(
        [manager = WeakManager(self_), options = std::move(options), role = std::move(role)] {
            if (auto alive = manager.lock()) {
                (*alive)->connect(SceneSession{role, std::nullopt}, options);
            }
        });
}

void SceneManager::requestSceneSessionDestruction(Scene& scene) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto* entry = entryOf(scene);
    // A repeated request for the same scene is ignored.
    if (!entry || entry->destroying) return;
    // Marked at once, so connectedScenes and saveState skip the scene before the posted disconnect
    // runs.
    entry->destroying = true;
    context_.platform.mainQueue().post(
        [manager = WeakManager(self_), doomed = std::weak_ptr<Scene>(entry->scene)] {
            auto alive = manager.lock();
            auto scene = doomed.lock();
            if (alive && scene) (*alive)->disconnect(scene);
        });
}

void SceneManager::closeScene(Scene& scene) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto* entry = entryOf(scene);
    // A second close request while the page is still keeping its work safe does not ask the
    // delegate again.
    if (!entry || entry->closing || entry->destroying) return;
    entry->closing = true;
    std::weak_ptr<Scene> closing = entry->scene;
    scene.delegate()->sceneShouldClose(scene, [closing] {
        // Closing the window fires onClosed, which leads to disconnect.
        if (auto alive = closing.lock()) alive->window().close();
    });
}

void SceneManager::quit() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Before the start nothing was reconnected yet: the saved state stays as it is.
    if (started_ && !quitting_) saveState();
    quitting_ = true;
    // connectedScenes returns a copy, so entries changing during the loop do not disturb it.
    for (const auto& scene : connectedScenes()) closeScene(*scene);
}

void SceneManager::scenesChanged() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (onScenesChanged_) onScenesChanged_();
}

void SceneManager::connect(SceneSession session, const ConnectionOptions& options) {
    auto configuration = AppDelegate::sceneConfiguration(session.role);
    auto scene = std::make_shared<Scene>(std::move(session), context_.platform.makeWindow(),
                                         makeDelegate(configuration.delegateClass),
                                         context_.platform.mainQueue());
    // The entry exists before sceneWillConnect, so a delegate that requests destruction during
    // connection finds it.
    entries_.push_back(Entry{scene});
    watchWindow(scene);
    scene->delegate()->sceneWillConnect(*scene, options);
    scenesChanged();
}

void SceneManager::watchWindow(const std::shared_ptr<Scene>& scene) {
    std::weak_ptr<Scene> watched = scene;
    auto& window = scene->window();
    window.setOnClosed([this, manager = WeakManager(self_), watched] {
        // Not inside the window's own close notification: the window goes with the scene.
        context_.platform.mainQueue().post([manager, watched] {
            auto alive = manager.lock();
            auto closed = watched.lock();
            if (alive && closed) (*alive)->disconnect(closed);
        });
    });
    window.setOnActiveChanged([this, watched] {
        if (auto changed = watched.lock()) activeChanged(changed);
    });
    window.setOnCloseRequest([this, watched] {
        if (auto closing = watched.lock()) closeScene(*closing);
    });
}

void SceneManager::activeChanged(const std::shared_ptr<Scene>& scene) {
    auto* entry = entryOf(*scene);
    if (!entry || entry->destroying) return;
    bool active = scene->isForegroundActive();
    // Only real changes reach the delegate; a repeated report of the same state is dropped.
    if (active == entry->wasActive) return;
    entry->wasActive = active;
    if (active) {
        scene->delegate()->sceneDidBecomeActive(*scene);
    } else {
        scene->delegate()->sceneWillResignActive(*scene);
    }
    scenesChanged();
}

void SceneManager::disconnect(const std::shared_ptr<Scene>& scene) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&scene](const Entry& entry) { return entry.scene == scene; });
    if (found == entries_.end()) return;
    // The caller's shared pointer keeps the scene alive after its entry is erased.
    entries_.erase(found);
    scene->delegate()->sceneDidDisconnect(*scene);
    auto& window = scene->window();
    // Cleared before close, so closing the window here posts no second disconnect.
    window.setOnClosed(nullptr);
    window.setOnActiveChanged(nullptr);
    window.setOnCloseRequest(nullptr);
    window.close();
    // The closed window's session is discarded; while quitting, the state is already written.
    if (!quitting_) saveState();
    scenesChanged();
}

void SceneManager::saveState() const {
    std::vector<SceneSession> sessions;
    for (const auto& entry : entries_) {
        // Destroying scenes are never saved; closing ones only while quitting, when they are still
        // meant to come back.
        if (entry.destroying || (entry.closing && !quitting_)) continue;
        auto activity = entry.scene->delegate()->stateRestorationActivity(*entry.scene);
        // A scene whose delegate offers no activity is not saved.
        if (!activity) continue;
        sessions.push_back(SceneSession{entry.scene->role(), std::move(activity)});
    }
    // Nothing to tell the user here: a state that cannot be written only costs the next start
    // its windows.
    restoration_.save(sessions);
}

SceneManager::Entry* SceneManager::entryOf(const Scene& scene) {
    for (auto& entry : entries_) {
        // Matched by address, because the caller passes a reference rather than the shared
        // pointer.
        if (entry.scene.get() == &scene) return &entry;
    }
    return nullptr;
}

std::shared_ptr<WindowSceneDelegate> SceneManager::makeDelegate(
    SceneConfiguration::DelegateClass kind) {
    // The external-display kind gets its own delegate; every other kind gets a SceneDelegate.
    if (kind == SceneConfiguration::DelegateClass::externalDisplaySceneDelegate) {
        return std::make_shared<ExternalDisplaySceneDelegate>(presenter_);
    }
    return std::make_shared<SceneDelegate>(*this);
}

}  // namespace vx
