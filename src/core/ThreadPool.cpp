/*
 * Threads share one WorkerState. async pushes work to it, and the destructor closes it so that the
 * workers drain the queue before they are joined.
 */
#include "core/ThreadPool.h"

#include <algorithm>

#include "core/WorkerState.h"

namespace vx {

ThreadPool::ThreadPool(unsigned threads) : state_(std::make_shared<WorkerState>()) {
    const unsigned count = std::max(threads, 1u);
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([state = state_] { state->runUntilClosed(); });
    }
}

ThreadPool::~ThreadPool() {
    state_->close();
    for (std::thread& thread : threads_) {
        // A thread cannot join itself. Once detached, this worker keeps its own copy of the shared
        // state alive and finishes the queue alone.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

void ThreadPool::async(std::function<void()> work) {
    state_->push(std::move(work));
}

}  // namespace vx
