#include "LoopbackServer.h"

#include <algorithm>
#include <cstdio>
#include <future>

namespace vx::e2e {

LoopbackServer::LoopbackServer(Serve serve, Where where, int port, Http http)
    : serve_(std::move(serve)), http_(http) {
    if (where == Where::mainContext) {
        listen(port);
        return;
    }
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<void> listening;
    auto ready = listening.get_future();
    // Capturing listening by reference holds because the constructor waits on ready before
    // listening goes out of scope.
    thread_ = std::thread([this, &listening, port] {
        // Made the thread default before listen, so the server created there attaches to this
        // context and is served by loop_.
        g_main_context_push_thread_default(context_);
        listen(port);
        // Set even when listening failed, so the constructor returns with port_ left at 0 and does
        // not wait forever.
        listening.set_value();
        g_main_loop_run(loop_);
        // After the loop quits, the server is released on the thread that served it.
        stop();
        g_main_context_pop_thread_default(context_);
    });
    ready.wait();
}

LoopbackServer::~LoopbackServer() {
    if (thread_.joinable()) {
        // Quitting through the server's own context ends the loop on its own thread; the join then
        // waits for stop to finish there.
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    // In the mainContext case no thread was started, so stop runs here on the caller's thread.
    closeHeld();
    stop();
}

// On the thread whose default main context serves the requests.
void LoopbackServer::listen(int port) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, dispatch, this, nullptr);
    g_autoptr(GError) error = nullptr;
    // On failure port_ stays 0, which port() reports as a server that could not listen.
    if (!soup_server_listen_local(server_, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) return;
    GSList* uris = soup_server_get_uris(server_);
    // Reads the port actually bound, which matters when 0 asked for any free one.
    if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

void LoopbackServer::stop() {
    if (!server_) return;
    soup_server_disconnect(server_);
    g_object_unref(server_);
    server_ = nullptr;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int LoopbackServer::count(const std::string& pathAndQuery) const {
    int found = 0;
    // Counts exact matches only: "/a?x=1" is not counted for "/a".
    for (const auto& request : requests()) found += request == pathAndQuery ? 1 : 0;
    return found;
}

void LoopbackServer::note(const std::string& text) {
    std::lock_guard lock(mutex_);
    requests_.push_back(text);
}

void LoopbackServer::answer(SoupServerMessage* message, int status, const std::string& type,
                            const std::string& body) {
    soup_server_message_set_status(message, status, nullptr);
    soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_COPY, body.data(),
                                     body.size());
}

void LoopbackServer::header(SoupServerMessage* message, const char* name,
                            const std::string& value) {
    soup_message_headers_replace(soup_server_message_get_response_headers(message), name,
                                 value.c_str());
}

void LoopbackServer::cutShort(SoupServerMessage* message, const std::string& type,
                              const std::vector<std::string>& headers, const std::string& body,
                              std::size_t declared, Framing framing, bool hold) {
    g_autoptr(GIOStream) stream = soup_server_message_steal_connection(message);
    if (!stream) return;
    // HTTP/1.0 has no chunked framing, so a 1.0 server falls back to Content-Length even when
    // chunked is asked for.
    const bool chunked = framing == Framing::chunked && http_ == Http::v1_1;
    std::string bytes = std::string(http_ == Http::v1_0 ? "HTTP/1.0" : "HTTP/1.1") +
                        " 200 OK\r\nContent-Type: " + type + "\r\n";
    for (const auto& line : headers) bytes += line + "\r\n";
    if (chunked) {
        char size[32];
        // The chunk size is written in hex: declared 300 gives "12c". The body then follows with
        // no chunk end and no last chunk, so the reader finds the chunk cut short.
        std::snprintf(size, sizeof size, "%zx", declared);
        bytes +=
            "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + std::string(size) + "\r\n";
    } else {
        bytes += "Content-Length: " + std::to_string(declared) + "\r\nConnection: close\r\n\r\n";
    }
    bytes += body;
    g_output_stream_write_all(g_io_stream_get_output_stream(stream), bytes.data(), bytes.size(),
                              nullptr, nullptr, nullptr);
    if (hold) {
        std::lock_guard lock(mutex_);
        // Taken out of the g_autoptr so the end of the scope does not release it; closeHeld closes
        // it and drops this reference.
        held_.push_back(static_cast<GIOStream*>(g_steal_pointer(&stream)));
        return;
    }
    g_io_stream_close(stream, nullptr, nullptr);
}

void LoopbackServer::stream(SoupServerMessage* message, const std::string& type,
                            const std::vector<std::string>& headers, std::uint64_t length) {
    g_autoptr(GIOStream) connection = soup_server_message_steal_connection(message);
    if (!connection) return;
    std::string head = std::string(http_ == Http::v1_0 ? "HTTP/1.0" : "HTTP/1.1") +
                       " 200 OK\r\nContent-Type: " + type + "\r\n";
    for (const auto& line : headers) head += line + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    GOutputStream* out = g_io_stream_get_output_stream(connection);
    bool written =
        g_output_stream_write_all(out, head.data(), head.size(), nullptr, nullptr, nullptr);
    // One 1 MiB piece of a to z repeating, reused for every write: a length of 2.5 MiB goes out as
    // 1, 1 and 0.5 MiB.
    std::string piece(1024 * 1024, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>('a' + i % 26);
    // Stops at the first failed write, as when the client has gone.
    for (std::uint64_t sent = 0; written && sent < length;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - sent));
        written = g_output_stream_write_all(out, piece.data(), size, nullptr, nullptr, nullptr);
        sent += size;
    }
    g_io_stream_close(connection, nullptr, nullptr);
}

void LoopbackServer::closeHeld() {
    std::vector<GIOStream*> streams;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and closed outside it, so no close runs with the mutex held.
        streams.swap(held_);
    }
    for (GIOStream* stream : streams) {
        g_io_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
    }
}

void LoopbackServer::dispatch(SoupServer*, SoupServerMessage* message, const char* path,
                              GHashTable* query, gpointer self) {
    auto& server = *static_cast<LoopbackServer*>(self);
    const char* rawQuery = g_uri_get_query(soup_server_message_get_uri(message));
    // The query is kept as received, still percent-encoded.
    server.note(std::string(path) + (rawQuery ? std::string("?") + rawQuery : ""));
    // The answer's status line then says HTTP/1.0, and the connection closes after it.
    if (server.http_ == Http::v1_0) soup_server_message_set_http_version(message, SOUP_HTTP_1_0);
    server.serve_(message, path, query);
}

}  // namespace vx::e2e
