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
    };

    void get(const std::string& url, double timeoutSeconds, Done done) override;

    // Every request, oldest first.
    const std::vector<Request>& requests() const { return requests_; }

    // Answers the request `index` (oldest first).
    void respond(std::size_t index, int status, std::string body);
    void fail(std::size_t index, std::string reason);

private:
    void answer(std::size_t index, Result<HttpResponse> outcome);

    std::vector<Request> requests_;
    std::vector<Done> answers_;
};

}  // namespace vx::test
