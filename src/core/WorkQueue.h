#pragma once

#include <functional>

namespace vx {

// Somewhere to run work off the main thread.
class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    virtual void async(std::function<void()> work) = 0;
};

}  // namespace vx
