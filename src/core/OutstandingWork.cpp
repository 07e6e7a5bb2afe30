/*
 * Counts live holds under one mutex: each HoldToken adds one when made and takes one off when
 * destroyed, waking every waiter, and waitUntilDone sleeps on the condition variable until the
 * count reaches zero or time runs out.
 */
#include "core/OutstandingWork.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vx {

struct OutstandingWork::State {
    std::mutex mutex;
    std::condition_variable released;
    int holds = 0;
};

namespace {

// Shares the state, so that a hold let go after the owner still has something to count down.
class HoldToken {
public:
    explicit HoldToken(std::shared_ptr<OutstandingWork::State> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->holds;
    }
    ~HoldToken() {
        {
            std::lock_guard lock(state_->mutex);
            --state_->holds;
        }
        // Notifying after the lock is released lets a woken waiter take the mutex at once.
        state_->released.notify_all();
    }
    HoldToken(const HoldToken&) = delete;
    HoldToken& operator=(const HoldToken&) = delete;

private:
    std::shared_ptr<OutstandingWork::State> state_;
};

}  // namespace

OutstandingWork::OutstandingWork() : state_(std::make_shared<State>()) {}

OutstandingWork::Hold OutstandingWork::hold() {
    return std::make_shared<const HoldToken>(state_);
}

bool OutstandingWork::waitUntilDone(double seconds) const {
    std::unique_lock lock(state_->mutex);
    // The predicate covers spurious wakeups, and a hold made meanwhile keeps the wait going.
    return state_->released.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [this] { return state_->holds == 0; });
}

}  // namespace vx
