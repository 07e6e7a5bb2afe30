#pragma once

#include <webkit/webkit.h>

#include <functional>

#include "core/MainQueue.h"
#include "platform/gtk/GObjectPtr.h"

namespace vx {

// Watches the engine's scheme request without keeping it alive, until it is taken to be answered.
// Main thread only.
class PendingSchemeRequest {
public:
    // `dropped` runs if the engine lets the request go before it is taken.
    PendingSchemeRequest(WebKitURISchemeRequest* request, std::function<void()> dropped,
                         const MainQueue& queue);
    ~PendingSchemeRequest();
    PendingSchemeRequest(const PendingSchemeRequest&) = delete;
    PendingSchemeRequest& operator=(const PendingSchemeRequest&) = delete;

    // A strong reference to the request, which is no longer watched; empty once dropped or taken.
    GObjectPtr<WebKitURISchemeRequest> take();

private:
    static void onDropped(gpointer self, GObject* request);

    WebKitURISchemeRequest* request_;
    std::function<void()> dropped_;
    const MainQueue& queue_;
};

}  // namespace vx
