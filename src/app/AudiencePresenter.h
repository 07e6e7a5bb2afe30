#pragma once

#include <optional>

#include "platform/Rect.h"

namespace vx {

class Scene;

// The presenter's audience screens as the scenes see them. This default shows nothing and knows
// no external screen: the presenter replaces it.
class AudiencePresenter {
public:
    virtual ~AudiencePresenter() = default;

    // Puts an audience screen into the scene's window and tells the pages that a screen exists.
    virtual void showAudience(Scene& /*scene*/) {}
    // The scene of an audience screen has gone: forgets its screen and tells the pages.
    virtual void audienceSceneDidDisconnect(Scene& /*scene*/) {}
    // The frame (window coordinates) of the screen the audience should see, if there is one.
    virtual std::optional<Rect> externalScreenFrame() const { return std::nullopt; }
};

}  // namespace vx
