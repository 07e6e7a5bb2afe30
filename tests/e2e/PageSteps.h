#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "LoopbackReports.h"
#include "core/Json.h"

namespace vx::e2e {

// The steps a test hands a page of the real program one at a time, over `reports` (see
// desktop/videos.html): the page asks for step n with GET /step?n=N until it gets one (the text
// "wait" until then), does it, and reports one line {"n": N, ...}.
class PageSteps {
public:
    // Serves the steps from `reports`, which must outlive this.
    explicit PageSteps(LoopbackReports& reports);

    // Hands out a step without waiting for it; its number.
    int handOut(const Json& what);
    // The number the next step handed out gets.
    int nextStep() const;
    // What the page reported for step n, once it has.
    std::optional<Json> reportFor(int n) const;
    // Hands out a step and gives what the page reported for it, waiting up to `seconds`.
    Json step(const Json& what, double seconds);

private:
    std::string stepFor(const std::string& path) const;

    LoopbackReports& reports_;
    mutable std::mutex mutex_;
    std::map<int, std::string> steps_;
    int handedOut_ = 0;
};

}  // namespace vx::e2e
