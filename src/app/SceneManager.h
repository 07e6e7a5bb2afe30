#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ConnectionOptions.h"
#include "app/Scene.h"
#include "app/SceneConfiguration.h"
#include "app/SceneSession.h"
#include "webhost/WindowRequests.h"

namespace vx {

struct AppContext;
class AudiencePresenter;
class RestorationStore;

// The application's connected scenes, one desktop window each, in the order they connected.
// Connects a scene for every session it is asked for (later, on the main queue), tells the
// delegates about activation, closing and disconnection, and keeps the restoration state: each
// window's restoration activity is written when a window closes and when the program quits, and
// `start` reconnects what was written. Installs itself as the context's window requests while it
// lives. Main thread only.
class SceneManager final : public WindowRequests {
public:
    SceneManager(AppContext& context, RestorationStore& restoration, AudiencePresenter& presenter);
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Reconnects the scenes saved at the last quit; opens one window on the start page when no
    // page window comes back.
    void start();
    bool started() const { return started_; }

    // The connected scenes, in the order they connected; a scene being destroyed is left out.
    std::vector<std::shared_ptr<Scene>> connectedScenes() const;

    bool supportsMultipleWindows() const override { return true; }
    void activate(std::weak_ptr<WindowScene> scene) override;
    void requestScene(UserActivity activity, std::weak_ptr<WindowScene> requester) override;

    // Connects a new scene of `role` with these options, later on the main queue.
    void requestSceneSessionActivation(ConnectionOptions options,
                                       std::string role = SceneSession::kApplicationRole);
    // Disconnects the scene without showing anything more of it, later on the main queue.
    void requestSceneSessionDestruction(Scene& scene);
    // Closes the scene's window once its delegate is ready, as the window's close button does.
    void closeScene(Scene& scene);
    // Saves every scene for the next start, then closes every window as `closeScene` does.
    void quit();

    // Called whenever a scene's state that the menus show may have changed: a scene connected,
    // disconnected, gained or lost the focus, or entered or left full screen.
    void setOnScenesChanged(std::function<void()> changed) {
        onScenesChanged_ = std::move(changed);
    }
    void scenesChanged();

    AppContext& context() const { return context_; }
    AudiencePresenter& presenter() const { return presenter_; }

private:
    struct Entry {
        std::shared_ptr<Scene> scene;
        bool wasActive = false;
        bool closing = false;
        bool destroying = false;
    };

    void connect(SceneSession session, const ConnectionOptions& options);
    void watchWindow(const std::shared_ptr<Scene>& scene);
    void activeChanged(const std::shared_ptr<Scene>& scene);
    void disconnect(const std::shared_ptr<Scene>& scene);
    void saveState() const;
    Entry* entryOf(const Scene& scene);
    std::shared_ptr<WindowSceneDelegate> makeDelegate(SceneConfiguration::DelegateClass kind);

    AppContext& context_;
    RestorationStore& restoration_;
    AudiencePresenter& presenter_;
    std::vector<Entry> entries_;
    bool started_ = false;
    bool quitting_ = false;
    std::function<void()> onScenesChanged_;
    // Work posted to the main queue checks this, so none runs after the manager is gone.
    std::shared_ptr<SceneManager*> self_;
};

}  // namespace vx
