/*
 * Runs a loopback-only HTTP server on libsoup that hands admitted media requests to the
 * SchemeHandler. The constructor binds an IPv4 loopback socket on a free port and accepts clients
 * itself from a GLib source, feeding each to libsoup. That way it can cap open connections at
 * kMaxConnections and key each one by peer address and port. Each connection gets a deadline to
 * send its request, cleared once libsoup has read it. A weak reference on the socket tells the
 * server when libsoup lets it go, which frees the record and resumes accepting. MediaServerGate
 * judges each request first: refusals and preflights are answered here, and admitted ones become a
 * SoupSchemeTask for the handler.
 */
#include "platform/gtk/SoupMediaServer.h"

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/SoupSchemeTask.h"

namespace vx {

namespace {

// Connections the kernel queues while none is accepted.
constexpr int kListenBacklog = 128;

// Gives nullopt only when the field is absent, which keeps it apart from a field sent empty.
std::optional<std::string_view> requestHeader(SoupServerMessage* message, const char* name) {
    // Sent twice, a field is refused as a whole rather than one copy believed.
    const char* value =
        soup_message_headers_get_list(soup_server_message_get_request_headers(message), name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

// "address:port" of a client: what tells its connection from the others.
std::string peerKey(GSocketAddress* address) {
    if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return {};
    auto* inet = G_INET_SOCKET_ADDRESS(address);
    g_autofree char* host = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
    return std::string(host) + ":" + std::to_string(g_inet_socket_address_get_port(inet));
}

}  // namespace

// Heap record kept in connections_ under its peer key, and freed by ended when its socket goes or
// by the destructor.
struct SoupMediaServer::Connection {
    SoupMediaServer* server;
    // Not held: libsoup holds it, and the server hears when it goes.
    GSocket* socket;
    std::string peer;
    // Source id of the request timer, 0 when none is pending.
    unsigned deadline = 0;
};

SoupMediaServer::SoupMediaServer(GlibMainQueue& queue, std::shared_ptr<SchemeHandler> handler)
    : queue_(queue), handler_(std::move(handler)) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Paths stay as sent: the scheme decodes them as it decodes any, so an id that names no file
    // answers 404 here as there, never a refusal of the HTTP layer the page cannot read.
    server_ = GObjectPtr<SoupServer>::adopt(soup_server_new("raw-paths", TRUE, nullptr));
    // Port 0 means listening failed: no gate is made, so base() stays empty, and no signal,
    // handler or accepting is set up.
    const std::uint16_t port = listen();
    if (port == 0) return;
    gate_.emplace(port, MediaServerGate::randomPrefix());
    // Every answer, a refusal or one libsoup makes itself included, ends its connection.
    g_signal_connect(server_.get(), "request-started",
                     G_CALLBACK(+[](SoupServer*, SoupServerMessage* message, gpointer) {
                         soup_message_headers_replace(
                             soup_server_message_get_response_headers(message), "Connection",
                             "close");
                     }),
                     nullptr);
    // request-read means the whole request has arrived, so the connection's deadline no longer
    // applies.
    g_signal_connect(server_.get(), "request-read",
                     G_CALLBACK(+[](SoupServer*, SoupServerMessage* message, gpointer data) {
                         guardGlibCallback("Reading a media request", [&] {
                             auto* self = static_cast<SoupMediaServer*>(data);
                             if (Connection* connection = self->connectionOf(message)) {
                                 // Removed only while pending, since a fired timer has already set
                                 // deadline to 0.
                                 if (connection->deadline != 0) {
                                     g_source_remove(connection->deadline);
                                 }
                                 connection->deadline = 0;
                             }
                         });
                     }),
                     this);
    // A null path registers the handler for every path.
    soup_server_add_handler(
        server_.get(), nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
            guardGlibCallback("Serving a media request",
                              [&] { static_cast<SoupMediaServer*>(data)->handle(message, path); });
        },
        this, nullptr);
    startAccepting();
}

SoupMediaServer::~SoupMediaServer() {
    // Accepting and the retry timer stop first, so neither calls back into a server being torn
    // down.
    stopAccepting();
    if (retry_ != 0) g_source_remove(retry_);
    // Let go of the records first, so that no connection the disconnection closes reaches them.
    for (auto& [peer, connection] : connections_) {
        g_object_weak_unref(G_OBJECT(connection->socket), socketGone, connection);
        if (connection->deadline != 0) g_source_remove(connection->deadline);
        delete connection;
    }
    connections_.clear();
    if (server_) {
        // Signals carrying this are cut before the disconnect, so none of them reaches this object
        // while connections close.
        g_signal_handlers_disconnect_by_data(server_.get(), this);
        soup_server_disconnect(server_.get());
    }
}

std::string SoupMediaServer::base() const {
    return gate_ ? gate_->base() : std::string();
}

// Binds to loopback port 0 so that the kernel picks a free port, which is read back from the local
// address. The socket is non-blocking so that acceptWaiting can drain the queue until WOULD_BLOCK.
std::uint16_t SoupMediaServer::listen() {
    g_autoptr(GError) error = nullptr;
    listener_ = GObjectPtr<GSocket>::adopt(
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error));
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) any = g_inet_socket_address_new(loopback, 0);
    if (listener_) {
        g_socket_set_blocking(listener_.get(), FALSE);
        g_socket_set_listen_backlog(listener_.get(), kListenBacklog);
    }
    if (!listener_ || !g_socket_bind(listener_.get(), any, FALSE, &error) ||
        !g_socket_listen(listener_.get(), &error)) {
        g_warning("The media server cannot listen: %s", error ? error->message : "unknown");
        listener_ = {};
        return 0;
    }
    g_autoptr(GSocketAddress) bound = g_socket_get_local_address(listener_.get(), &error);
    if (!bound || !G_IS_INET_SOCKET_ADDRESS(bound)) return 0;
    return g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
}

void SoupMediaServer::startAccepting() {
    // Does nothing while a source already exists or when there is no listener.
    if (accepting_ || !listener_) return;
    accepting_ = g_socket_create_source(listener_.get(), G_IO_IN, nullptr);
    GSocketSourceFunc ready = +[](GSocket*, GIOCondition, gpointer data) -> gboolean {
        guardGlibCallback("Accepting a media connection",
                          [data] { static_cast<SoupMediaServer*>(data)->acceptWaiting(); });
        // The source stays attached until stopAccepting destroys it.
        return G_SOURCE_CONTINUE;
    };
    g_source_set_callback(accepting_, G_SOURCE_FUNC(ready), this, nullptr);
    g_source_attach(accepting_, nullptr);
}

void SoupMediaServer::stopAccepting() {
    if (!accepting_) return;
    g_source_destroy(accepting_);
    g_source_unref(accepting_);
    accepting_ = nullptr;
}

void SoupMediaServer::acceptWaiting() {
    // Accepts waiting clients until the kernel queue is empty, an error comes up or the cap is
    // reached.
    while (connections_.size() < kMaxConnections) {
        g_autoptr(GError) error = nullptr;
        GSocket* accepted = g_socket_accept(listener_.get(), nullptr, &error);
        if (accepted) {
            // adopt takes over the socket reference and registers the connection before the next
            // cap check.
            adopt(GObjectPtr<GSocket>::adopt(accepted));
            continue;
        }
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return;
        // Out of descriptors most likely: the client stays queued, and accepting starts again
        // shortly, once answers under way have let some go.
        stopAccepting();
        // Only one retry timer is kept; it resumes accepting only while under the cap, and
        // otherwise the next ended connection does.
        if (retry_ == 0) {
            retry_ = g_timeout_add(
                kAcceptRetryMilliseconds,
                +[](gpointer data) -> gboolean {
                    auto* self = static_cast<SoupMediaServer*>(data);
                    self->retry_ = 0;
                    if (self->connections_.size() < kMaxConnections) self->startAccepting();
                    return G_SOURCE_REMOVE;
                },
                this);
        }
        return;
    }
    // Full: the next ending connection starts accepting again.
    stopAccepting();
}

void SoupMediaServer::adopt(GObjectPtr<GSocket> socket) {
    g_autoptr(GSocketAddress) local = g_socket_get_local_address(socket.get(), nullptr);
    g_autoptr(GSocketAddress) remote = g_socket_get_remote_address(socket.get(), nullptr);
    const std::string peer = peerKey(remote);
    if (!local || peer.empty()) return;  // closed when `socket` goes
    auto* connection = new Connection{this, socket.get(), peer};
    // A new client on the same address and port replaces the map entry; ended later leaves the map
    // alone for the older record, since the entry is no longer its own.
    connections_[peer] = connection;
    // Fires when the socket's last reference goes, which may happen off the main thread;
    // socketGone handles both cases.
    g_object_weak_ref(G_OBJECT(socket.get()), socketGone, connection);
    // The client has kRequestSeconds to send its whole request; the request-read handler clears
    // this timer.
    connection->deadline = g_timeout_add_seconds(
        kRequestSeconds,
        +[](gpointer data) -> gboolean {
            auto* connection = static_cast<Connection*>(data);
            connection->deadline = 0;
            // libsoup reads the end of input and lets the connection go.
            g_socket_shutdown(connection->socket, TRUE, TRUE, nullptr);
            return G_SOURCE_REMOVE;
        },
        connection);
    g_autoptr(GSocketConnection) stream =
        g_socket_connection_factory_create_connection(socket.get());
    g_autoptr(GError) error = nullptr;
    // On failure the socket is closed at once, and its record goes through socketGone when the
    // last reference drops at the end of adopt.
    if (!soup_server_accept_iostream(server_.get(), G_IO_STREAM(stream), local, remote, &error)) {
        g_socket_close(socket.get(), nullptr);
    }
}

void SoupMediaServer::socketGone(void* data, GObject*) {
    auto* connection = static_cast<Connection*>(data);
    SoupMediaServer* self = connection->server;
    // Off the main thread, the end is posted back; an expired alive_ means the server is gone by
    // then, and the record is left untouched.
    if (self->queue_.isMainThread()) return self->ended(connection);
    self->queue_.post([self, connection, alive = std::weak_ptr<int>(self->alive_)] {
        if (alive.lock()) self->ended(connection);
    });
}

void SoupMediaServer::ended(Connection* connection) {
    if (connection->deadline != 0) g_source_remove(connection->deadline);
    auto found = connections_.find(connection->peer);
    if (found != connections_.end() && found->second == connection) connections_.erase(found);
    delete connection;
    // An ended connection frees a slot; accepting resumes unless a retry timer is already waiting
    // to do it.
    if (connections_.size() < kMaxConnections && retry_ == 0) startAccepting();
}

SoupMediaServer::Connection* SoupMediaServer::connectionOf(SoupServerMessage* message) const {
    // A request is matched to its connection by the peer key of its remote address.
    auto found = connections_.find(peerKey(soup_server_message_get_remote_address(message)));
    return found == connections_.end() ? nullptr : found->second;
}

void SoupMediaServer::handle(SoupServerMessage* message, const char* path) {
    GUri* uri = soup_server_message_get_uri(message);
    const char* query = uri ? g_uri_get_query(uri) : nullptr;
    const char* rawPath = uri ? g_uri_get_path(uri) : path;
    // The fields go to the gate as sent, and the gate decides the status, the preflight fields and
    // the scheme URL.
    const MediaServerGate::Decision decision = gate_->admit({
        .method = soup_server_message_get_method(message),
        .host = requestHeader(message, "Host"),
        .origin = requestHeader(message, "Origin"),
        .path = rawPath ? rawPath : "",
        .query = query ? query : "",
        .preflightMethod = requestHeader(message, "Access-Control-Request-Method"),
        .preflightHeaders = requestHeader(message, "Access-Control-Request-Headers"),
    });
    // A nonzero status is the gate's final answer: the CORS and preflight fields, the status and,
    // for 405, Allow are set, and the request never reaches the handler.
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
    Connection* connection = connectionOf(message);
    // The socket is passed only when the connection is known; a request whose peer has no record
    // gets null.
    auto task = std::make_shared<SoupSchemeTask>(message, connection ? connection->socket : nullptr,
                                                 decision.schemeURL, queue_);
    // The stop watch is set up before the handler starts the task.
    task->watchStop(task, handler_);
    handler_->start(task);
}

}  // namespace vx
