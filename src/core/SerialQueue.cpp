/*
 * Runs work items on one named thread that loops in WorkerState until it is closed. The thread's
 * lambda holds its own shared_ptr to that state, so the worker can outlive this object once it is
 * detached. async pushes into the state, sync waits on a future for its item, and the destructor
 * closes the state before joining or detaching.
 */
#include "core/SerialQueue.h"

#include <pthread.h>

#include <future>

#include "core/WorkerState.h"

namespace vx {

namespace {

void nameThisThread(const std::string& label) {
    // Thread names are limited to 15 bytes.
    ::pthread_setname_np(::pthread_self(), label.substr(0, 15).c_str());
}

}  // namespace

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), state_(std::make_shared<WorkerState>()) {
    thread_ = std::thread([state = state_, label = label_] {
        nameThisThread(label);
        state->runUntilClosed();
    });
    // Kept apart from thread_ because a detached std::thread no longer reports its id, and
    // isCurrent must still recognise the worker.
    worker_ = thread_.get_id();
}

SerialQueue::~SerialQueue() {
    state_->close();
    if (!thread_.joinable()) return;  // let go
    // A thread cannot join itself, so the worker is detached and finishes the queue alone.
    if (isCurrent()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void SerialQueue::async(std::function<void()> work) {
    state_->push(std::move(work));
}

void SerialQueue::sync(std::function<void()> work) {
    if (isCurrent()) {
        work();
        return;
    }
    // std::function needs a copyable target, so the task is shared with the work item.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::future<void> done = task->get_future();
    async([task] { (*task)(); });
    // Blocks until the item has run, and rethrows any exception it raised.
    done.get();
}

void SerialQueue::letGo() {
    state_->close();
    if (thread_.joinable()) thread_.detach();
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == worker_;
}

}  // namespace vx
