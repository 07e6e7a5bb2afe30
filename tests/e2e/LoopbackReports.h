#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"

namespace vx::e2e {

// A loopback endpoint that keeps the body of every request a page sends it, so a page can report
// to the test from inside a process the test may kill. It answers every request at once with 204
// and lets any origin read that answer; with pages set, a GET is answered with the page for its
// path instead.
class LoopbackReports {
public:
    LoopbackReports();

    // The port it listens on; 0 when it could not listen.
    int port() const { return server_.port(); }
    // The request bodies received so far, in arrival order.
    std::vector<std::string> bodies() const;
    // The paths (with their queries) of the GET requests received so far, in arrival order.
    std::vector<std::string> gets() const;
    // From now on a GET is answered 200 with the HTML this gives for its path. Set before any
    // page asks.
    void servePages(std::function<std::string(const std::string& path)> page);

private:
    void answer(SoupServerMessage* message, const std::string& path);

    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::vector<std::string> gets_;
    std::function<std::string(const std::string&)> page_;
    // Last: it answers on its own thread until it goes, and the answers use the members above.
    LoopbackServer server_;
};

}  // namespace vx::e2e
