#include "LoopbackServer.h"

#include <future>

namespace vx::e2e {

LoopbackServer::LoopbackServer(Serve serve, Where where, int port) : serve_(std::move(serve)) {
    if (where == Where::mainContext) {
        listen(port);
        return;
    }
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<void> listening;
    auto ready = listening.get_future();
    thread_ = std::thread([this, &listening, port] {
        g_main_context_push_thread_default(context_);
        listen(port);
        listening.set_value();
        g_main_loop_run(loop_);
        stop();
        g_main_context_pop_thread_default(context_);
    });
    ready.wait();
}

LoopbackServer::~LoopbackServer() {
    if (thread_.joinable()) {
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
    stop();
}

// On the thread whose default main context serves the requests.
void LoopbackServer::listen(int port) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, dispatch, this, nullptr);
    g_autoptr(GError) error = nullptr;
    if (!soup_server_listen_local(server_, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) return;
    GSList* uris = soup_server_get_uris(server_);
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

void LoopbackServer::dispatch(SoupServer*, SoupServerMessage* message, const char* path,
                              GHashTable* query, gpointer self) {
    auto& server = *static_cast<LoopbackServer*>(self);
    const char* rawQuery = g_uri_get_query(soup_server_message_get_uri(message));
    server.note(std::string(path) + (rawQuery ? std::string("?") + rawQuery : ""));
    server.serve_(message, path, query);
}

}  // namespace vx::e2e
