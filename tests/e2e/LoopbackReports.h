#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx::e2e {

// A tiny HTTP endpoint on 127.0.0.1 that keeps the body of every request a page sends it, so a
// page can report to the test from inside a process the test may kill. It answers every request
// at once with 204 and lets any origin read that answer; with pages set, a GET is answered with
// the page for its path instead.
class LoopbackReports {
public:
    LoopbackReports();
    ~LoopbackReports();
    LoopbackReports(const LoopbackReports&) = delete;
    LoopbackReports& operator=(const LoopbackReports&) = delete;

    // The port it listens on; 0 when it could not listen.
    int port() const { return port_; }
    // The request bodies received so far, in arrival order.
    std::vector<std::string> bodies() const;
    // The paths of the GET requests received so far, in arrival order.
    std::vector<std::string> gets() const;
    // From now on a GET is answered 200 with the HTML this gives for its path, readable by any
    // origin. Set before any page asks.
    void servePages(std::function<std::string(const std::string& path)> page);

private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::vector<std::string> gets_;
    std::function<std::string(const std::string&)> page_;
    std::thread thread_;
};

}  // namespace vx::e2e
