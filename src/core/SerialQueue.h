#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/WorkQueue.h"

namespace vx {

// One worker thread that runs its work items one at a time, in arrival order.
// The destructor runs what is queued, then joins the thread.
class SerialQueue final : public WorkQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;

    void async(std::function<void()> work) override;
    // Runs `work` on the queue after everything queued before it, and waits for it.
    // Must not be called from the queue itself.
    void sync(std::function<void()> work);
    bool isCurrent() const;
    const std::string& label() const { return label_; }

private:
    void loop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace vx
