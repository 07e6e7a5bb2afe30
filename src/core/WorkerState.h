#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vx {

// The queue that worker threads take their work from. Workers hold it shared, so it outlives the
// object that made them when that object is dropped by one of its own work items.
class WorkerState {
public:
    // Adds `work` at the end; empty work is ignored.
    void push(std::function<void()> work);
    // Asks the workers to end once the queue is empty.
    void close();
    // The next work item; waits for one. Nothing once closed and empty.
    std::function<void()> next();
    // Takes work items until closed and empty.
    void runUntilClosed();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    bool closing_ = false;
};

}  // namespace vx
