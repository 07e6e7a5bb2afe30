#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/WorkQueue.h"

namespace vx {

class WorkerState;

// A small pool of worker threads for background file serving and other long reads.
// The destructor finishes what is queued, then joins the threads (a worker that drops the pool
// from its own work item finishes the queue on its own instead of joining itself).
class ThreadPool final : public WorkQueue {
public:
    explicit ThreadPool(unsigned threads = 4);
    ~ThreadPool() override;

    void async(std::function<void()> work) override;

private:
    std::shared_ptr<WorkerState> state_;
    std::vector<std::thread> threads_;
};

}  // namespace vx
