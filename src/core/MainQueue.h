#pragma once

#include <cstdint>
#include <functional>

namespace vx {

// The main thread's queue. Components never sleep: delays are timers on this queue, so tests run
// them at once on a manual clock.
class MainQueue {
public:
    using TimerId = std::uint64_t;

    virtual ~MainQueue() = default;

    // Runs `work` later on the main thread, in posting order. Callable from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Runs `work` on the main thread `seconds` from now, unless cancelled first.
    virtual TimerId postAfter(double seconds, std::function<void()> work) = 0;
    virtual void cancel(TimerId timer) = 0;
    // Runs `work` on the main thread and returns when it has run; on the main thread, runs it now.
    virtual void runSync(std::function<void()> work) = 0;
    virtual bool isMainThread() const = 0;
};

}  // namespace vx
