#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Version.h"
#include "app/WindowSceneDelegate.h"
#include "platform/Rect.h"
#include "platform/Window.h"

namespace vx {

class SceneManager;
class WebViewController;

// The delegate of every scene with the default configuration: makes the window with its page
// controller (or the presenter's audience window), tells the page when the window becomes active
// and when it should keep its work safe, hands it files opened into the window, offers the activity
// the window is restored from, and runs the application's own full screen. Main thread only.
class SceneDelegate final : public WindowSceneDelegate,
                            public std::enable_shared_from_this<SceneDelegate> {
public:
    static constexpr const char* kAudienceActivityType = "com.corbanix.vxoffice.audience";
    static constexpr const char* kDefaultTitle = kProgramName;
    static constexpr const char* kAudienceTitle = "Audience";
    static constexpr Size kMinimumSize{720, 560};
    static constexpr Size kDefaultSize{1200, 800};
    static constexpr Size kAudienceMinimumSize{320, 180};
    static constexpr const char* kActivateScript = "window.vxOnActivate && window.vxOnActivate()";
    static constexpr double kHookDelaySeconds = 0.5;
    static constexpr double kFrameRequestDelaySeconds = 0.15;
    static constexpr double kRehookDelaySeconds = 0.3;
    static constexpr double kAudienceFrameDelaySeconds = 0.2;
    // How long a closing window waits for its page to keep its work safe.
    static constexpr double kCloseWaitSeconds = 1;

    explicit SceneDelegate(SceneManager& scenes);

    void sceneWillConnect(Scene& scene, const ConnectionOptions& options) override;
    void sceneDidBecomeActive(Scene& scene) override;
    void sceneWillResignActive(Scene& scene) override;
    void sceneDidDisconnect(Scene& scene) override;
    std::optional<UserActivity> stateRestorationActivity(const Scene& scene) const override;
    void sceneOpenFiles(Scene& scene, const std::vector<std::filesystem::path>& files) override;
    // Asks the page to keep its work safe and closes once it has, or after kCloseWaitSeconds.
    void sceneShouldClose(Scene& scene, std::function<void()> close) override;

    // Enters or leaves the application's own full screen.
    void toggleFullScreen();
    // Makes the scene's window the presenter's audience window.
    void showAudience(Scene& scene);

    bool isAudience() const { return isAudience_; }
    bool isFullScreen() const { return isFullScreen_; }
    // The window's frame when it last entered full screen.
    const std::optional<Rect>& frameBefore() const { return frameBefore_; }

private:
    std::shared_ptr<WebViewController> rootController() const;
    void keepSafe() const;
    void hookGreenButton();
    void scheduleHook(double seconds);

    SceneManager& scenes_;
    std::weak_ptr<Scene> scene_;
    bool isAudience_ = false;
    bool isFullScreen_ = false;
    std::optional<Rect> frameBefore_;
    // Set once the page has had its chance to keep its work before the window closes.
    bool keptSafeForClose_ = false;
};

}  // namespace vx
