#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// A time-based id: a short lower-case prefix, the time in milliseconds since 1970 in base 36
// (digits, then lower-case letters), then the use's random part, if it has one. Negative times
// count as 0.
std::string timeBasedId(std::string_view prefix, std::int64_t nowMs, std::string_view random = {});

// `value` in base 36 with the digits 0 to 9 and a to z.
std::string base36(std::uint64_t value);

}  // namespace vx
