#include "platform/gtk/SoupMediaServer.h"

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/SoupSchemeTask.h"

namespace vx {

namespace {

std::optional<std::string_view> requestHeader(SoupServerMessage* message, const char* name) {
    // Sent twice, a field is refused as a whole rather than one copy believed.
    const char* value =
        soup_message_headers_get_list(soup_server_message_get_request_headers(message), name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

SoupMediaServer::SoupMediaServer(GlibMainQueue& queue, std::shared_ptr<SchemeHandler> handler)
    : queue_(queue), handler_(std::move(handler)) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Paths stay as sent: the scheme decodes them as it decodes any, so an id that names no file
    // answers 404 here as there, never a refusal of the HTTP layer the page cannot read.
    server_ = GObjectPtr<SoupServer>::adopt(soup_server_new("raw-paths", TRUE, nullptr));
    g_autoptr(GError) error = nullptr;
    if (!soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        g_warning("The media server cannot listen: %s", error ? error->message : "unknown");
        return;
    }
    GSList* uris = soup_server_get_uris(server_.get());
    const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    if (port <= 0) return;
    gate_.emplace(static_cast<std::uint16_t>(port), MediaServerGate::randomPrefix());
    soup_server_add_handler(
        server_.get(), nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
            guardGlibCallback("Serving a media request",
                              [&] { static_cast<SoupMediaServer*>(data)->handle(message, path); });
        },
        this, nullptr);
}

SoupMediaServer::~SoupMediaServer() {
    if (server_) soup_server_disconnect(server_.get());
}

std::string SoupMediaServer::base() const {
    return gate_ ? gate_->base() : std::string();
}

void SoupMediaServer::handle(SoupServerMessage* message, const char* path) {
    GUri* uri = soup_server_message_get_uri(message);
    const char* query = uri ? g_uri_get_query(uri) : nullptr;
    const char* rawPath = uri ? g_uri_get_path(uri) : path;
    const MediaServerGate::Decision decision = gate_->admit({
        .method = soup_server_message_get_method(message),
        .host = requestHeader(message, "Host"),
        .origin = requestHeader(message, "Origin"),
        .path = rawPath ? rawPath : "",
        .query = query ? query : "",
        .preflightMethod = requestHeader(message, "Access-Control-Request-Method"),
        .preflightHeaders = requestHeader(message, "Access-Control-Request-Headers"),
    });
    if (decision.status != 0) {
        SoupMessageHeaders* fields = soup_server_message_get_response_headers(message);
        allowSuiteOrigin(fields);
        for (const auto& [name, value] : decision.preflightFields) {
            soup_message_headers_replace(fields, name.c_str(), value.c_str());
        }
        soup_server_message_set_status(message, static_cast<guint>(decision.status), nullptr);
        if (decision.status == SOUP_STATUS_METHOD_NOT_ALLOWED) {
            soup_message_headers_append(fields, "Allow", "GET, HEAD");
        }
        return;
    }
    auto task =
        std::make_shared<SoupSchemeTask>(message, decision.schemeURL, queue_);
    task->watchStop(task, handler_);
    handler_->start(task);
}

}  // namespace vx
