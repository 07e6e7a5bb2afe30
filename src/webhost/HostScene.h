#pragma once

#include <string>

#include "platform/Window.h"
#include "webhost/UserActivity.h"

namespace vx {

// The window scene a page host is shown in, as the host sees it. The app layer implements it;
// a host holds its scene weakly, so a closed window's scene is simply gone.
class HostScene {
public:
    virtual ~HostScene() = default;

    virtual void setTitle(const std::string& title) = 0;
    // The activity the window is restored from.
    virtual void setUserActivity(UserActivity activity) = 0;
    // Brings the window to the front.
    virtual void activate() = 0;
    // The desktop window the host's page is shown in; dialogs and pickers open over it.
    virtual Window& window() = 0;
};

}  // namespace vx
