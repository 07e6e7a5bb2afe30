/*
 * Watches an engine request through a weak reference on the main thread. `take` swaps the watch
 * for a strong reference. If the engine finalizes the request first, the pointer is cleared and
 * the dropped callback runs. The destructor removes the weak reference only while the request is
 * still watched.
 */
#include "platform/gtk/PendingSchemeRequest.h"

#include <utility>

#include "core/ThreadCheck.h"

namespace vx {

PendingSchemeRequest::PendingSchemeRequest(WebKitURISchemeRequest* request,
                                           std::function<void()> dropped, const MainQueue& queue)
    : request_(request), dropped_(std::move(dropped)), queue_(queue) {
    VX_MAIN_THREAD_ONLY(queue_);
    g_object_weak_ref(G_OBJECT(request_), onDropped, this);
}

PendingSchemeRequest::~PendingSchemeRequest() {
    if (request_) g_object_weak_unref(G_OBJECT(request_), onDropped, this);
}

GObjectPtr<WebKitURISchemeRequest> PendingSchemeRequest::take() {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!request_) return {};
    g_object_weak_unref(G_OBJECT(request_), onDropped, this);
    return GObjectPtr<WebKitURISchemeRequest>::retain(std::exchange(request_, nullptr));
}

void PendingSchemeRequest::onDropped(gpointer data, GObject*) {
    auto* self = static_cast<PendingSchemeRequest*>(data);
    self->request_ = nullptr;
    // The callback is exchanged for null before it runs, so it runs at most once.
    if (auto dropped = std::exchange(self->dropped_, nullptr)) dropped();
}

}  // namespace vx
