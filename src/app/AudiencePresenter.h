#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Rect.h"
#include "services/Audience.h"

namespace vx {

class AudienceViewController;
class Scene;
class SceneManager;

// The presenter's audience screens as the scenes see them, over the process's Audience: puts a
// screen into an audience scene's window and gives the Audience the scenes it opens and closes.
// Made without an audience it shows nothing and knows no external screen. Main thread only.
class AudiencePresenter : public AudienceScenes {
public:
    AudiencePresenter() = default;
    // `audience` must outlive the presenter.
    explicit AudiencePresenter(Audience& audience) : audience_(&audience) {}
    ~AudiencePresenter() override;
    AudiencePresenter(const AudiencePresenter&) = delete;
    AudiencePresenter& operator=(const AudiencePresenter&) = delete;

    // The scene manager sets itself while it lives.
    void attach(SceneManager* scenes);

    // Puts an audience screen into the scene's window and tells the pages that a screen exists.
    virtual void showAudience(Scene& scene);
    // The scene of an audience screen has gone: forgets its screen and tells the pages.
    virtual void audienceSceneDidDisconnect(Scene& scene);
    // The frame (window coordinates) of the screen the audience should see, if there is one.
    virtual std::optional<Rect> externalScreenFrame() const;

    void openAudienceWindow() override;
    void closeAudienceWindow() override;
    std::vector<std::shared_ptr<WebViewController>> pageControllers() const override;

private:
    // The scene of the audience window (not an external display's); none without one.
    std::shared_ptr<Scene> audienceScene() const;

    Audience* audience_ = nullptr;
    SceneManager* scenes_ = nullptr;
    // An audience window was asked for and has not connected yet: no second one is asked for,
    // and a close meanwhile closes it as soon as it connects.
    bool opening_ = false;
    bool closeWhenShown_ = false;
    std::vector<std::pair<const Scene*, std::shared_ptr<AudienceViewController>>> screens_;
};

}  // namespace vx
