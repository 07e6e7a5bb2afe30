#pragma once

#include <functional>

#include "platform/WebView.h"

namespace vx {

// The page full-screen script in an outside site's web view, and the handler that hears its top
// frame ask for full screen or leave it.
struct PageFullscreen {
    static constexpr const char* kHandlerName = "vxFullscreen";

    // Every frame, document start, the page world.
    static UserScript script();
    // Calls `changed` once per main-frame message: on when the body says {on: true}, off for
    // any other body. Messages of inner frames are ignored.
    static NamedMessageHandler handler(std::function<void(bool on)> changed);
};

}  // namespace vx
