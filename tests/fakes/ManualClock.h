#pragma once

#include <atomic>
#include <cstdint>

#include "core/Clock.h"

namespace vx::test {

// A clock that moves only when a test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 1'700'000'000'000) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_.load(); }
    void advanceMs(std::int64_t ms) { now_ += ms; }

private:
    std::atomic<std::int64_t> now_;
};

}  // namespace vx::test
