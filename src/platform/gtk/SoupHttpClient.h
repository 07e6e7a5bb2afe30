#pragma once

#include "core/MainQueue.h"
#include "platform/HttpClient.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _SoupSession SoupSession;

namespace vx {

// Requests through a libsoup session of our own, with no cache; each request's time limit covers
// connecting, sending and waiting for the whole answer. Main thread only.
class SoupHttpClient final : public HttpClient {
public:
    explicit SoupHttpClient(MainQueue& queue) : queue_(queue) {}

    void get(const std::string& url, double timeoutSeconds, Done done) override;
    void fetch(HttpRequest request, Done done) override;
    bool isPicture(const std::string& bytes) override;

    struct Request;
    struct Reading;

private:
    SoupSession* session();

    MainQueue& queue_;
    // Made at the first request.
    GObjectPtr<SoupSession> session_;
};

}  // namespace vx
