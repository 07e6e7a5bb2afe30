#pragma once

#include <functional>
#include <string>

#include "core/Result.h"

namespace vx {

// What a server answered: its status code and the whole body.
struct HttpResponse {
    int status = 0;
    std::string body;
};

// Plain HTTP(S) requests with nothing cached. Main thread only.
class HttpClient {
public:
    using Done = std::function<void(Result<HttpResponse>)>;

    virtual ~HttpClient() = default;

    // Fetches `url` afresh. `done` runs once on the main thread, later, never inside this call:
    // with the answer, or with the reason there was none (an address that is no URL, no
    // connection, or no answer within `timeoutSeconds`).
    virtual void get(const std::string& url, double timeoutSeconds, Done done) = 0;
};

}  // namespace vx
