#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/Result.h"

namespace vx {

// What a server answered: its status code and the whole body.
struct HttpResponse {
    int status = 0;
    std::string body;
    // The "Content-Type" header as the server wrote it; empty without one.
    std::string contentType;
    // The body passed the request's limit: the read stopped there and `body` is cut.
    bool tooBig = false;
};

struct HttpRequest {
    std::string url;
    double timeoutSeconds = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    // The body is read in pieces and the read stops once it passes this many bytes.
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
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
    // As get, with headers of the caller's and a limit to the body.
    virtual void fetch(HttpRequest request, Done done) = 0;
    // Whether `bytes` make a picture the desktop can decode.
    virtual bool isPicture(const std::string& bytes) = 0;
};

}  // namespace vx
