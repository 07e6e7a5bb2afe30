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
}

SerialQueue::~SerialQueue() {
    state_->close();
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
    done.get();
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

}  // namespace vx
