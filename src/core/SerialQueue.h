#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/WorkQueue.h"

namespace vx {

class WorkerState;

// One worker thread that runs its work items one at a time, in arrival order.
// The destructor runs what is queued, then joins the thread. Dropped by one of its own work items
// (the last owner let go on the queue), it cannot join itself: the worker then finishes the queue
// on its own and ends. An owner that must not wait for the queue lets it go first (letGo).
class SerialQueue final : public WorkQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;

    void async(std::function<void()> work) override;
    // Runs `work` on the queue after everything queued before it, and waits for it; an exception
    // of `work` comes back here. Called from the queue itself, where waiting would never end, it
    // runs `work` at once instead.
    void sync(std::function<void()> work);
    bool isCurrent() const;
    // Lets the worker go on alone: it runs what is queued, then ends by itself, and the destructor
    // returns at once. The queue takes no work after this; work items must not reach back into
    // an owner that may be gone by the time they run.
    void letGo();
    const std::string& label() const { return label_; }

private:
    std::string label_;
    std::shared_ptr<WorkerState> state_;
    std::thread thread_;
    std::thread::id worker_;  // kept once the thread is let go
};

}  // namespace vx
