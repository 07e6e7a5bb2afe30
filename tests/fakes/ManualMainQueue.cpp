/*
 * Keeps posted work in a mutex-guarded deque and timers in a map keyed by increasing id, and runs
 * nothing until the test pumps from the main thread. drain and runOne pop one piece at a time
 * under the lock and run it unlocked. advance steps the manual clock from timer to timer, so each
 * callback sees its own due time. runUntil sleeps on the condition variable that post signals,
 * which lets background threads hand work over and wait in runSync.
 */
#include "fakes/ManualMainQueue.h"

#include <chrono>
#include <cmath>

namespace vx::test {

ManualMainQueue::ManualMainQueue(ManualClock& clock)
    : clock_(clock), mainThread_(std::this_thread::get_id()) {}

void ManualMainQueue::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    posted_.notify_all();
}

MainQueue::TimerId ManualMainQueue::postAfter(double seconds, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    TimerId id = nextTimer_++;
    auto dueMs = clock_.nowMs() + static_cast<std::int64_t>(std::llround(seconds * 1000));
    timers_.emplace(id, Timer{dueMs, std::move(work)});
    return id;
}

void ManualMainQueue::cancel(TimerId timer) {
    std::lock_guard lock(mutex_);
    timers_.erase(timer);
}

void ManualMainQueue::runSync(std::function<void()> work) {
    // On the main thread, nobody else would pump the queue, so posting and then waiting would hang
    // for ever; the work runs directly instead.
    if (isMainThread()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

bool ManualMainQueue::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

bool ManualMainQueue::runOne() {
    std::function<void()> next;
    {
        std::lock_guard lock(mutex_);
        if (work_.empty()) return false;
        next = std::move(work_.front());
        work_.pop_front();
    }
    // Runs outside the lock, so the work may post, cancel or add timers without deadlocking.
    next();
    return true;
}

int ManualMainQueue::drain() {
    int ran = 0;
    while (runOne()) ++ran;
    return ran;
}

void ManualMainQueue::advance(double seconds) {
    auto endMs = clock_.nowMs() + static_cast<std::int64_t>(std::llround(seconds * 1000));
    drain();
    for (;;) {
        std::function<void()> due;
        {
            std::lock_guard lock(mutex_);
            auto first = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                // Picks the earliest timer due by endMs. The map iterates in id order and only a
                // strictly earlier time replaces the pick, so among equal due times the lower id
                // runs first. A timer a callback adds is found on the next pass.
                if (it->second.dueMs <= endMs &&
                    (first == timers_.end() || it->second.dueMs < first->second.dueMs)) {
                    first = it;
                }
            }
            if (first == timers_.end()) break;
            // The clock never moves back: a timer that is already overdue runs at the current
            // time.
            if (first->second.dueMs > clock_.nowMs()) {
                clock_.advanceMs(first->second.dueMs - clock_.nowMs());
            }
            due = std::move(first->second.work);
            timers_.erase(first);
        }
        due();
        drain();
    }
    if (endMs > clock_.nowMs()) clock_.advanceMs(endMs - clock_.nowMs());
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (!done()) {
        if (runOne()) continue;
        std::unique_lock lock(mutex_);
        // The deadline counts real time, not the manual clock, and done() is asked once more
        // before giving up.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        posted_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !work_.empty(); });
    }
    return true;
}

std::size_t ManualMainQueue::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void ManualMainQueue::discardPending() {
    for (;;) {
        std::deque<std::function<void()>> work;
        std::map<TimerId, Timer> timers;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty() && timers_.empty()) return;
            work.swap(work_);
            timers.swap(timers_);
        }
        // Destroyed outside the lock: a capture's destructor may post or cancel.
    }
}

}  // namespace vx::test
