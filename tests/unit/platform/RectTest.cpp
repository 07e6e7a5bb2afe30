/*
 * Checks that pixelsOf rounds to the nearest int with halves away from zero, clamps to ±2^24
 * (including infinities and 3e9), and maps NaN to 0.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/Rect.h"

namespace vx {
namespace {

TEST(PixelsOfTest, RoundsAndClampsWhatNoIntCouldHold) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = {
        {0, 0},
        {2.5, 3},
        {-2.5, -3},
        {10.4, 10},
        {1e300, 1 << 24},
        {-1e300, -(1 << 24)},
        {kInfinity, 1 << 24},
        {-kInfinity, -(1 << 24)},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {3e9, 1 << 24},
    };
    for (const auto& [value, pixels] : cases) {
        EXPECT_EQ(pixelsOf(value), pixels) << value;
    }
}

}  // namespace
}  // namespace vx
