/*
 * Records get and fetch requests in one list, paired by index with their callbacks, and answers
 * them in any order through answer. answer marks the request and swaps out its callback before
 * calling it, and it throws for an unknown or already answered index.
 */
#include "fakes/FakeHttpClient.h"

#include <stdexcept>
#include <utility>

namespace vx::test {

void FakeHttpClient::get(const std::string& url, double timeoutSeconds, Done done) {
    requests_.push_back(Request{url, timeoutSeconds});
    answers_.push_back(std::move(done));
}

void FakeHttpClient::fetch(HttpRequest request, Done done) {
    requests_.push_back(Request{request.url, request.timeoutSeconds, false,
                                std::move(request.headers), request.maxBytes});
    answers_.push_back(std::move(done));
}

void FakeHttpClient::respond(std::size_t index, int status, std::string body,
                             std::string contentType) {
    HttpResponse response{status, std::move(body), std::move(contentType)};
    // An index out of range gives a limit of 0, and answer then throws for that index.
    const auto limit = index < requests_.size() ? requests_[index].maxBytes : 0;
    if (limit != 0 && response.body.size() > limit) {
        // Keeps one byte past the limit, so the body stays longer than maxBytes, as tooBig says:
        // with maxBytes 4, "abcdefg" becomes "abcde".
        response.body.resize(limit + 1);
        response.tooBig = true;
    }
    answer(index, Result<HttpResponse>::success(std::move(response)));
}

void FakeHttpClient::respond(std::size_t index, int status, std::string body) {
    // This form applies no size limit, even to a fetch.
    answer(index, Result<HttpResponse>::success(HttpResponse{status, std::move(body)}));
}

void FakeHttpClient::fail(std::size_t index, std::string reason) {
    answer(index, Result<HttpResponse>::failure(std::move(reason)));
}

void FakeHttpClient::answer(std::size_t index, Result<HttpResponse> outcome) {
    if (index >= requests_.size() || requests_[index].answered) {
        throw std::logic_error("no such request is waiting");
    }
    requests_[index].answered = true;
    auto done = std::exchange(answers_[index], nullptr);
    done(std::move(outcome));
}

}  // namespace vx::test
