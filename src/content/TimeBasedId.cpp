/*
 * Builds ids from a prefix, the time in base 36 and an optional random tail, with negative times
 * clamped to zero first.
 */
#include "content/TimeBasedId.h"

#include <algorithm>

namespace vx {

std::string base36(std::uint64_t value) {
    constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        // Digits come out least significant first and are reversed afterwards, and the do loop
        // makes 0 give "0". Example: 1295 = 35×36 + 35 gives "zz", and 36 gives "10".
        out += digits[value % 36];
        value /= 36;
    } while (value != 0);
    std::reverse(out.begin(), out.end());
    return out;
}

std::string timeBasedId(std::string_view prefix, std::int64_t nowMs, std::string_view random) {
    std::string id(prefix);
    id += base36(static_cast<std::uint64_t>(std::max<std::int64_t>(nowMs, 0)));
    id += random;
    return id;
}

}  // namespace vx
