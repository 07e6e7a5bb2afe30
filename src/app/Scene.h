#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/SceneSession.h"
#include "app/WindowSceneDelegate.h"
#include "core/MainQueue.h"
#include "platform/Window.h"
#include "webhost/UserActivity.h"
#include "webhost/WindowScene.h"

namespace vx {

class WebViewController;

// One scene: a desktop window with the record around it (session, delegate, title, activity and
// the controller shown as the window's root). The scene manager owns it; controllers hold it
// weakly, so a closed window's scene is simply gone. Main thread only.
class Scene final : public WindowScene, public std::enable_shared_from_this<Scene> {
public:
    Scene(SceneSession session, std::unique_ptr<Window> window,
          std::shared_ptr<WindowSceneDelegate> delegate, const MainQueue& queue);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const SceneSession& session() const { return session_; }
    const std::string& role() const { return session_.role; }
    const std::shared_ptr<WindowSceneDelegate>& delegate() const { return delegate_; }

    // Foreground-active: the scene's window has the keyboard focus.
    bool isForegroundActive() const { return window_->isActive(); }

    void setTitle(const std::string& title) override;
    const std::string& title() const { return title_; }
    void setUserActivity(UserActivity activity) override;
    const std::optional<UserActivity>& userActivity() const { return userActivity_; }
    void activate() override;
    Window& window() override { return *window_; }
    const Window& window() const { return *window_; }
    // The scene delegate's own full screen; nothing for a scene of another delegate.
    void toggleFullScreen() override;

    // The controller shown in the window; none for an audience or external-display window.
    const std::shared_ptr<WebViewController>& rootController() const { return rootController_; }
    void setRootController(std::shared_ptr<WebViewController> controller);

private:
    SceneSession session_;
    std::shared_ptr<WindowSceneDelegate> delegate_;
    // Declared before the window so it goes after it: the window lets go of the page first.
    std::shared_ptr<WebViewController> rootController_;
    std::unique_ptr<Window> window_;
    const MainQueue& queue_;
    std::string title_;
    std::optional<UserActivity> userActivity_;
};

}  // namespace vx
