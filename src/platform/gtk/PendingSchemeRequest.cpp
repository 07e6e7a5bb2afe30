#include "platform/gtk/PendingSchemeRequest.h"

#include <utility>

namespace vx {

PendingSchemeRequest::PendingSchemeRequest(WebKitURISchemeRequest* request,
                                           std::function<void()> dropped)
    : request_(request), dropped_(std::move(dropped)) {
    g_object_weak_ref(G_OBJECT(request_), onDropped, this);
}

PendingSchemeRequest::~PendingSchemeRequest() {
    if (request_) g_object_weak_unref(G_OBJECT(request_), onDropped, this);
}

GObjectPtr<WebKitURISchemeRequest> PendingSchemeRequest::take() {
    if (!request_) return {};
    g_object_weak_unref(G_OBJECT(request_), onDropped, this);
    return GObjectPtr<WebKitURISchemeRequest>::retain(std::exchange(request_, nullptr));
}

void PendingSchemeRequest::onDropped(gpointer data, GObject*) {
    auto* self = static_cast<PendingSchemeRequest*>(data);
    self->request_ = nullptr;
    if (auto dropped = std::exchange(self->dropped_, nullptr)) dropped();
}

}  // namespace vx
