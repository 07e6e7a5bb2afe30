#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/OutstandingWork.h"

namespace vx {
namespace {

// Long enough for any machine; only a hang ever reaches it.
constexpr double kHangGuardSeconds = 60;

TEST(OutstandingWorkTest, NothingHeldIsDoneAtOnce) {
    OutstandingWork work;
    EXPECT_TRUE(work.waitUntilDone(0));
    work.hold().reset();
    EXPECT_TRUE(work.waitUntilDone(0));
}

TEST(OutstandingWorkTest, TheWaitEndsAtItsBoundWhileAHoldIsLeft) {
    OutstandingWork work;
    auto first = work.hold();
    auto second = work.hold();
    EXPECT_FALSE(work.waitUntilDone(0));
    first.reset();
    EXPECT_FALSE(work.waitUntilDone(0));
    second.reset();
    EXPECT_TRUE(work.waitUntilDone(0));
}

TEST(OutstandingWorkTest, AHoldLetGoOnAnotherThreadEndsTheWait) {
    OutstandingWork work;
    std::promise<void> gate;
    std::thread worker(
        [hold = work.hold(), opened = gate.get_future()]() mutable { opened.wait(); });
    gate.set_value();
    EXPECT_TRUE(work.waitUntilDone(kHangGuardSeconds));
    worker.join();
}

// A part keeps a copy, so that it never depends on how long the original lives.
TEST(OutstandingWorkTest, CopiesShareOneCount) {
    OutstandingWork work;
    OutstandingWork::Hold hold;
    {
        OutstandingWork copy = work;
        hold = copy.hold();
    }
    EXPECT_FALSE(work.waitUntilDone(0));
    hold.reset();
    EXPECT_TRUE(work.waitUntilDone(0));
}

// The program may end its wait before the work ends: the hold then goes after its owner.
TEST(OutstandingWorkTest, AHoldMayOutliveItsOwner) {
    OutstandingWork::Hold hold;
    {
        OutstandingWork work;
        hold = work.hold();
    }
    hold.reset();
}

}  // namespace
}  // namespace vx
