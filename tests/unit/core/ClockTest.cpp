/*
 * Checks that SystemClock::nowMs counts milliseconds since the Unix epoch, by placing its reading
 * between two std::chrono::system_clock readings taken just before and just after it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/Clock.h"

namespace vx {
namespace {

TEST(SystemClockTest, GivesMillisecondsSince1970) {
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::int64_t now = SystemClock().nowMs();
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

}  // namespace
}  // namespace vx
