#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx::e2e {

// A web server of the test's own on 127.0.0.1, at `port` or a free one. `serve` answers each
// request: with `Where::ownThread` on a thread of the server's own, for tests that wait by sleeping
// while another process asks (then `serve` must only touch what it locks); with
// `Where::mainContext` on the thread-default main context of the caller, for tests whose own main
// loop runs meanwhile. Every request is noted first as its path and query, as received.
class LoopbackServer {
public:
    using Serve =
        std::function<void(SoupServerMessage* message, const std::string& path, GHashTable* query)>;
    enum class Where { ownThread, mainContext };

    explicit LoopbackServer(Serve serve, Where where = Where::ownThread, int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when it could not listen.
    int port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return origin() + path; }
    // For what the handler alone cannot set up (sign-in domains); on the server's thread only.
    SoupServer* server() const { return server_; }
    // Stops answering: later requests find no server. On the thread that serves.
    void stop();

    // Every request so far ("/search?q=a%20b"), with the notes `note` added, in order.
    std::vector<std::string> requests() const;
    int count(const std::string& pathAndQuery) const;
    void note(const std::string& text);

    // The usual answers.
    static void answer(SoupServerMessage* message, int status, const std::string& type,
                       const std::string& body);
    static void header(SoupServerMessage* message, const char* name, const std::string& value);

private:
    static void dispatch(SoupServer*, SoupServerMessage* message, const char* path,
                         GHashTable* query, gpointer self);
    void listen(int port);

    Serve serve_;
    SoupServer* server_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace vx::e2e
