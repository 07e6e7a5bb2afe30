/*
 * Tests ThreadPool, which runs async items on worker threads. The destructor is expected to run
 * everything queued, a count of zero still runs items, and two threads run items at once. A pool
 * whose last owner is one of its own items must still finish later items.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "core/ThreadPool.h"

namespace vx {
namespace {

// Long enough for any machine; only a hang ever reaches it.
constexpr auto kHangGuard = std::chrono::seconds(60);

TEST(ThreadPoolTest, RunsEverythingBeforeItIsGone) {
    std::atomic<int> ran = 0;
    {
        ThreadPool pool(3);
        for (int i = 0; i < 1000; ++i) pool.async([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 1000);
}

TEST(ThreadPoolTest, ZeroThreadsStillGetsOne) {
    std::atomic<int> ran = 0;
    {
        // Asked for no threads, the pool still runs the item before its destructor returns.
        ThreadPool pool(0);
        pool.async([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 1);
}

// Two items that each wait for the other finish only when they run side by side.
TEST(ThreadPoolTest, RunsItemsSideBySide) {
    ThreadPool pool(2);
    std::promise<void> firstStarted;
    std::promise<void> secondStarted;
    std::shared_future<void> first = firstStarted.get_future().share();
    std::shared_future<void> second = secondStarted.get_future().share();
    std::promise<bool> firstSawSecond;
    std::promise<bool> secondSawFirst;
    pool.async([&] {
        firstStarted.set_value();
        // Each item waits up to kHangGuard for the other to start; run one after the other, the
        // first would time out and record false.
        firstSawSecond.set_value(second.wait_for(kHangGuard) == std::future_status::ready);
    });
    pool.async([&] {
        secondStarted.set_value();
        secondSawFirst.set_value(first.wait_for(kHangGuard) == std::future_status::ready);
    });
    EXPECT_TRUE(firstSawSecond.get_future().get());
    EXPECT_TRUE(secondSawFirst.get_future().get());
}

TEST(ThreadPoolTest, DroppedByItsOwnWorkItemFinishesTheRest) {
    // One thread, so items run in order: the first holds the thread at the gate while reset leaves
    // the captured keep as the last owner.
    auto pool = std::make_shared<ThreadPool>(1);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> laterRan;
    pool->async([opened] { opened.wait(); });
    pool->async([keep = pool] {});
    pool->async([&laterRan] { laterRan.set_value(); });
    pool.reset();
    gate.set_value();
    EXPECT_EQ(laterRan.get_future().wait_for(kHangGuard), std::future_status::ready);
}

}  // namespace
}  // namespace vx
