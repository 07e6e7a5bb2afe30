/*
 * Registers one process-wide handler for the scheme and routes each request to whatever is
 * attached to the view that made it. `attach` stores a Binding as data on the view. The Binding is
 * deleted when it is replaced, when `detach` clears it, or when the view is finalized. onRequest
 * finds the Binding through the request's view and hands the request to a scheme task, or finishes
 * it with an error.
 */
#include "platform/gtk/SchemeRegistration.h"

#include "platform/gtk/DeliveryPacer.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/GtkSchemeTask.h"

namespace vx::scheme_registration {

namespace {

constexpr const char* kBindingKey = "vx-scheme-binding";

struct Binding {
    Binding(WebKitWebView* view, std::weak_ptr<SchemeHandler> handler, GlibMainQueue& queue)
        : handler(std::move(handler)),
          queue(queue),
          pacer(std::make_shared<DeliveryPacer>(view, queue)) {}
    // The pacer is shared with the tasks and may outlive this binding, so it is detached when the
    // view's binding goes.
    ~Binding() { pacer->detach(); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    std::weak_ptr<SchemeHandler> handler;
    GlibMainQueue& queue;
    std::shared_ptr<DeliveryPacer> pacer;
};

void onRequest(WebKitURISchemeRequest* request, gpointer) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto* binding =
        view ? static_cast<Binding*>(g_object_get_data(G_OBJECT(view), kBindingKey)) : nullptr;
    auto handler = binding ? binding->handler.lock() : nullptr;
    // Either the view has no binding or its handler is already destroyed; the request then fails
    // as not found at once.
    if (!handler) {
        g_autoptr(GError) error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nothing serves this view");
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    GtkSchemeTask::serve(request, handler, binding->queue, binding->pacer);
}

}  // namespace

void ensureRegistered() {
    // A function-local static is initialized once even if several threads race, so the scheme is
    // registered a single time.
    static const bool registered = [] {
        WebKitWebContext* context = webkit_web_context_get_default();
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
        webkit_web_context_register_uri_scheme(context, kScheme, onRequest, nullptr, nullptr);
        return true;
    }();
    (void)registered;
}

void attach(WebKitWebView* view, std::weak_ptr<SchemeHandler> handler, GlibMainQueue& queue) {
    // Attaching again replaces the earlier Binding, which the destroy function deletes.
    g_object_set_data_full(G_OBJECT(view), kBindingKey,
                           new Binding(view, std::move(handler), queue),
                           [](gpointer data) { delete static_cast<Binding*>(data); });
}

void detach(WebKitWebView* view) {
    // Setting null runs the destroy function, which deletes the Binding and so detaches its pacer.
    g_object_set_data(G_OBJECT(view), kBindingKey, nullptr);
}

}  // namespace vx::scheme_registration
