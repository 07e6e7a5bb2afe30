#pragma once

#include <libsoup/soup.h>

#include <cstdint>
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
// loop runs meanwhile. Every request is noted first as its path and query, as received. It speaks
// HTTP/1.1, or HTTP/1.0 as the simplest servers do: every answer closes its connection and none
// comes in chunks.
class LoopbackServer {
public:
    using Serve =
        std::function<void(SoupServerMessage* message, const std::string& path, GHashTable* query)>;
    enum class Where { ownThread, mainContext };
    enum class Http { v1_0, v1_1 };
    // How an answer cut short announced its length.
    enum class Framing { contentLength, chunked };

    explicit LoopbackServer(Serve serve, Where where = Where::ownThread, int port = 0,
                            Http http = Http::v1_1);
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
    // A 200 answer that stops early, as from a server that goes away mid-answer: it announces
    // `declared` bytes (as its Content-Length, or as one chunk's size), sends only `body`, then
    // closes the connection, or with `hold` keeps it open until `closeHeld`. `headers` are whole
    // header lines without their line ends. HTTP/1.0 has no chunks: a server of that version
    // always announces a Content-Length.
    void cutShort(SoupServerMessage* message, const std::string& type,
                  const std::vector<std::string>& headers, const std::string& body,
                  std::size_t declared, Framing framing = Framing::contentLength,
                  bool hold = false);
    // A whole 200 answer of `length` bytes of a repeating pattern, with its Content-Length,
    // written to the connection a piece at a time so that a body of any size costs no memory;
    // then the connection closes. Blocks the thread that serves until it is sent.
    void stream(SoupServerMessage* message, const std::string& type,
                const std::vector<std::string>& headers, std::uint64_t length);
    // Closes the connections of the answers cut short and held open. From any thread.
    void closeHeld();

private:
    static void dispatch(SoupServer*, SoupServerMessage* message, const char* path,
                         GHashTable* query, gpointer self);
    void listen(int port);

    Serve serve_;
    const Http http_;
    SoupServer* server_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<GIOStream*> held_;
};

}  // namespace vx::e2e
