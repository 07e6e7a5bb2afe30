#pragma once

#include <memory>

#include "webhost/UserActivity.h"
#include "webhost/WindowScene.h"

namespace vx {

// How controllers ask the application for windows. Requests are carried out later on the main
// queue, never inside the call, so a controller may ask while it is in the middle of its own work.
class WindowRequests {
public:
    virtual ~WindowRequests() = default;

    virtual bool supportsMultipleWindows() const = 0;
    // Brings an existing scene's window to the front, if the scene still exists by then.
    virtual void activate(std::weak_ptr<WindowScene> scene) = 0;
    // Opens a new window for `activity`; `requester` is the scene that asked, if any.
    virtual void requestScene(UserActivity activity, std::weak_ptr<WindowScene> requester) = 0;
};

}  // namespace vx
