#pragma once

#include <cstdint>

namespace vx {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970.
    virtual std::int64_t nowMs() const = 0;
};

// The wall clock.
class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override;
};

}  // namespace vx
