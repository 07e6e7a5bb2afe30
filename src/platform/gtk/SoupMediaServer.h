#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/MediaServer.h"
#include "platform/MediaServerGate.h"
#include "platform/SchemeTask.h"
#include "platform/gtk/GObjectPtr.h"

namespace vx {

class GlibMainQueue;

// The media server: a SoupServer on 127.0.0.1 at a port the system picks, behind a random path
// prefix. What the gate admits is served by `handler` (a scheme server of its own) as the scheme
// request it stands for. Main thread.
//
// It accepts its connections itself, so that whatever a client does, none outlives its use: each
// answers one request and closes (libsoup keeps a kept-alive connection its client closed open for
// good); one that has not sent its whole request within a deadline is closed, however slowly it
// trickles; no more than a fixed number are open at once (the rest wait to be accepted); and a
// failed accept (no descriptor left) pauses accepting for a moment instead of ending it.
class SoupMediaServer final : public MediaServer {
public:
    // Far more than the engine opens for the media of every window at once.
    static constexpr std::size_t kMaxConnections = 128;
    // Time a connection has from its accept to the end of its request.
    static constexpr unsigned kRequestSeconds = 10;
    // Pause after a failed accept.
    static constexpr unsigned kAcceptRetryMilliseconds = 200;

    SoupMediaServer(GlibMainQueue& queue, std::shared_ptr<SchemeHandler> handler);
    ~SoupMediaServer() override;
    SoupMediaServer(const SoupMediaServer&) = delete;
    SoupMediaServer& operator=(const SoupMediaServer&) = delete;

    std::string base() const override;

private:
    struct Connection;

    // The port listened on; 0 when none.
    std::uint16_t listen();
    void acceptWaiting();
    void adopt(GObjectPtr<GSocket> socket);
    void stopAccepting();
    void startAccepting();
    // Its socket is gone: libsoup is done with the connection and its descriptor closed.
    static void socketGone(void* connection, GObject* socket);
    void ended(Connection* connection);
    Connection* connectionOf(SoupServerMessage* message) const;
    void handle(SoupServerMessage* message, const char* path);

    GlibMainQueue& queue_;
    const std::shared_ptr<SchemeHandler> handler_;
    GObjectPtr<SoupServer> server_;
    GObjectPtr<GSocket> listener_;
    std::optional<MediaServerGate> gate_;
    GSource* accepting_ = nullptr;
    unsigned retry_ = 0;
    // The open connections by their client's address and port.
    std::unordered_map<std::string, Connection*> connections_;
    // Lets a socket that goes on another thread reach the server only while it lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vx
