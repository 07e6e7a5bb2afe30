#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/MediaServer.h"
#include "platform/MediaServerGate.h"
#include "platform/SchemeTask.h"
#include "platform/gtk/GObjectPtr.h"

namespace vx {

class GlibMainQueue;

// The media server: a SoupServer on 127.0.0.1 at a port the system picks, behind a random path
// prefix. What the gate admits is served by `handler` (a scheme server of its own) as the scheme
// request it stands for. Main thread.
class SoupMediaServer final : public MediaServer {
public:
    SoupMediaServer(GlibMainQueue& queue, std::shared_ptr<SchemeHandler> handler);
    ~SoupMediaServer() override;
    SoupMediaServer(const SoupMediaServer&) = delete;
    SoupMediaServer& operator=(const SoupMediaServer&) = delete;

    std::string base() const override;

private:
    void handle(SoupServerMessage* message, const char* path);

    GlibMainQueue& queue_;
    const std::shared_ptr<SchemeHandler> handler_;
    GObjectPtr<SoupServer> server_;
    std::optional<MediaServerGate> gate_;
};

}  // namespace vx
