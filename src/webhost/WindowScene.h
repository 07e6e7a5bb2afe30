#pragma once

#include <string>

#include "platform/Window.h"
#include "webhost/UserActivity.h"

namespace vx {

// The window scene a controller is shown in, as the controller sees it. The app layer implements
// it; a controller holds its scene weakly, so a closed window's scene is simply gone.
class WindowScene {
public:
    virtual ~WindowScene() = default;

    virtual void setTitle(const std::string& title) = 0;
    // The activity the window is restored from.
    virtual void setUserActivity(UserActivity activity) = 0;
    // Brings the window to the front.
    virtual void activate() = 0;
    // The desktop window the controller's page is shown in; dialogs and pickers open over it.
    virtual Window& window() = 0;
    // Enters or leaves the application's own full screen for this window.
    virtual void toggleFullScreen() = 0;
};

}  // namespace vx
