#pragma once

#include <memory>
#include <vector>

#include "core/MainQueue.h"

namespace vx {

class WebViewController;

// The live controllers of the process, held weakly: a controller drops out when it is freed,
// without being removed. Main thread only.
class ControllerRegistry {
public:
    explicit ControllerRegistry(const MainQueue& queue) : queue_(queue) {}

    void add(const std::shared_ptr<WebViewController>& controller);
    // The controllers still alive, in the order they were added.
    std::vector<std::shared_ptr<WebViewController>> snapshot() const;

private:
    const MainQueue& queue_;
    std::vector<std::weak_ptr<WebViewController>> entries_;
};

}  // namespace vx
