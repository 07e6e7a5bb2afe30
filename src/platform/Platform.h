#pragma once

#include <memory>

#include "core/Clock.h"
#include "core/MainQueue.h"
#include "core/WorkQueue.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace vx {

// What the components get of the desktop: queues, time, windows and web views.
class Platform {
public:
    virtual ~Platform() = default;

    virtual MainQueue& mainQueue() = 0;
    virtual Clock& clock() = 0;
    // A pool for background file work.
    virtual WorkQueue& backgroundQueue() = 0;

    virtual std::unique_ptr<WebView> makeWebView(WebViewConfiguration configuration) = 0;
    virtual std::unique_ptr<Window> makeWindow() = 0;
};

}  // namespace vx
