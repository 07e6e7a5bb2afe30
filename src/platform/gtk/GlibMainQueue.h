#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "core/MainQueue.h"

namespace vx {

// The main queue over GLib's default main context. The thread that makes it is the main thread.
//
// Once `shutDown` has run (the main loop is over), posted work and timers are dropped and
// `runSync` returns without running its work, so a background thread that waits for the main
// thread never holds up the exit.
class GlibMainQueue final : public MainQueue {
public:
    GlibMainQueue();
    ~GlibMainQueue() override;
    GlibMainQueue(const GlibMainQueue&) = delete;
    GlibMainQueue& operator=(const GlibMainQueue&) = delete;

    void post(std::function<void()> work) override;
    TimerId postAfter(double seconds, std::function<void()> work) override;
    void cancel(TimerId timer) override;
    void runSync(std::function<void()> work) override;
    bool isMainThread() const override;

    // Main thread. Idempotent.
    void shutDown();
    bool isShutDown() const;

    // Shared with the main context's sources, which may outlive the queue object.
    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread::id mainThread_;
};

}  // namespace vx
