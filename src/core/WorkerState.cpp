/*
 * A mutex-guarded deque with a condition variable. push and close notify it, and next blocks until
 * there is work or the queue is closing. Items already queued still run after close.
 */
#include "core/WorkerState.h"

namespace vx {

void WorkerState::push(std::function<void()> work) {
    if (!work) return;  // an empty item would read as "closed"
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void WorkerState::close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
}

std::function<void()> WorkerState::next() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closing_ || !items_.empty(); });
    // This is reached only when the queue is closing and empty. The null return ends
    // runUntilClosed's loop.
    if (items_.empty()) return nullptr;
    std::function<void()> work = std::move(items_.front());
    items_.pop_front();
    return work;
}

void WorkerState::runUntilClosed() {
    while (std::function<void()> work = next()) work();
}

}  // namespace vx
