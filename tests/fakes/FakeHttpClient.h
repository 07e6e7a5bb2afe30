#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace vx::test {

// An HTTP client that sends nothing: each request waits until the test answers it.
class FakeHttpClient final : public HttpClient {
public:
    struct Request {
        std::string url;
        double timeoutSeconds = 0;
        bool answered = false;
        std::vector<std::pair<std::string, std::string>> headers;
        std::size_t maxBytes = 0;
    };
    // Bytes that begin with this decode as a picture here.
    static constexpr const char* kPictureMagic = "PICTURE";

    void get(const std::string& url, double timeoutSeconds, Done done) override;
    void fetch(HttpRequest request, Done done) override;
    bool isPicture(const std::string& bytes) override { return bytes.starts_with(kPictureMagic); }

    // Every request, oldest first.
    const std::vector<Request>& requests() const { return requests_; }

    // Answers the request `index` (oldest first).
    void respond(std::size_t index, int status, std::string body);
    // Answers a fetch as the server would: the body is cut past the request's limit.
    void respond(std::size_t index, int status, std::string body, std::string contentType);
    void fail(std::size_t index, std::string reason);

private:
    void answer(std::size_t index, Result<HttpResponse> outcome);

    std::vector<Request> requests_;
    std::vector<Done> answers_;
};

}  // namespace vx::test
