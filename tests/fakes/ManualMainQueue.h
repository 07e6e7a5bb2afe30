#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/MainQueue.h"
#include "core/WorkQueue.h"
#include "fakes/ManualClock.h"

namespace vx::test {

// The main queue of a test. The thread that made it is the main thread; posted work runs only
// when the test drains the queue, and timers only when the test advances the manual clock, so
// "0.35 s later" happens at once and in a known order. Background threads may post and may wait
// in `runSync` while the test pumps with `runUntil`.
class ManualMainQueue final : public MainQueue {
public:
    explicit ManualMainQueue(ManualClock& clock);

    void post(std::function<void()> work) override;
    TimerId postAfter(double seconds, std::function<void()> work) override;
    void cancel(TimerId timer) override;
    void runSync(std::function<void()> work) override;
    bool isMainThread() const override;

    // Runs posted work until none is left (work posted meanwhile runs too). Returns how many ran.
    int drain();
    // Moves the clock on by `seconds`, running every timer that falls due, in time order, and
    // draining posted work after each.
    void advance(double seconds);
    // Pumps posted work until `done()` holds or `timeoutSeconds` of real time pass; returns done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10);
    std::size_t pendingTimers() const;
    // Drops posted work and timers without running them. A fixture calls it while what their
    // captures reach (a context, its controllers) still lives: left for the queue's own
    // destructor, they would be destroyed after it.
    void discardPending();

private:
    bool runOne();

    ManualClock& clock_;
    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
    struct Timer {
        std::int64_t dueMs;
        std::function<void()> work;
    };
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
};

// Runs background work at once on the calling thread: deterministic tests of code that would
// otherwise hop to a pool.
class InlineWorkQueue final : public WorkQueue {
public:
    void async(std::function<void()> work) override { work(); }
};

// Keeps background work until the test runs it: the test acts while the work is "still running",
// and picks the order in which pieces of work run.
class HeldWorkQueue final : public WorkQueue {
public:
    void async(std::function<void()> work) override { held.push_back(std::move(work)); }
    // Runs the work held at `index` (0 is the oldest) and lets it go.
    void run(std::size_t index) {
        auto work = std::move(held.at(index));
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
        work();
    }
    void runAll() {
        while (!held.empty()) run(0);
    }
    std::deque<std::function<void()>> held;
};

}  // namespace vx::test
