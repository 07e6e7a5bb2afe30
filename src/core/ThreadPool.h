#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/WorkQueue.h"

namespace vx {

// A small pool of worker threads for background file serving and other long reads.
// The destructor finishes what is queued, then joins the threads.
class ThreadPool final : public WorkQueue {
public:
    explicit ThreadPool(unsigned threads = 4);
    ~ThreadPool() override;

    void async(std::function<void()> work) override;

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vx
