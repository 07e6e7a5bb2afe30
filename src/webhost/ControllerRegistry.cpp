#include "webhost/ControllerRegistry.h"

#include <algorithm>

#include "core/ThreadCheck.h"

namespace vx {

void ControllerRegistry::add(const std::shared_ptr<WebViewController>& controller) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Forget the freed ones here, so the list never grows with windows long closed.
    std::erase_if(entries_, [](const auto& entry) { return entry.expired(); });
    entries_.push_back(controller);
}

std::vector<std::shared_ptr<WebViewController>> ControllerRegistry::snapshot() const {
    VX_MAIN_THREAD_ONLY(queue_);
    std::vector<std::shared_ptr<WebViewController>> live;
    live.reserve(entries_.size());
    for (const auto& entry : entries_) {
        if (auto controller = entry.lock()) live.push_back(std::move(controller));
    }
    return live;
}

}  // namespace vx
