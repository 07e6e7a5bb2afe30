#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/SerialQueue.h"

namespace vx {
namespace {

// Long enough for any machine; only a hang ever reaches it.
constexpr auto kHangGuard = std::chrono::seconds(60);

TEST(SerialQueueTest, RunsItemsInArrivalOrderOneAtATime) {
    std::vector<int> order;
    int running = 0;
    bool overlapped = false;
    SerialQueue queue("vx.test.serial");
    for (int i = 0; i < 500; ++i) {
        queue.async([&, i] {
            overlapped = overlapped || ++running > 1;
            order.push_back(i);
            --running;
        });
    }
    queue.sync([] {});
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueueTest, SyncRunsOnTheQueueAfterEarlierItems) {
    SerialQueue queue("vx.test.serial");
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool earlierRan = false;
    queue.async([opened, &earlierRan] {
        opened.wait();
        earlierRan = true;
    });
    gate.set_value();
    bool onQueue = false;
    bool sawEarlier = false;
    queue.sync([&] {
        onQueue = queue.isCurrent();
        sawEarlier = earlierRan;
    });
    EXPECT_TRUE(onQueue);
    EXPECT_TRUE(sawEarlier);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, SyncFromTheQueueItselfRunsAtOnce) {
    SerialQueue queue("vx.test.serial");
    std::vector<std::string> steps;
    queue.sync([&] {
        steps.push_back("outer");
        queue.sync([&] { steps.push_back("inner"); });
        steps.push_back("after");
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner", "after"}));
}

TEST(SerialQueueTest, SyncPassesOnTheException) {
    SerialQueue queue("vx.test.serial");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("bad"); }), std::runtime_error);
    int after = 0;
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

TEST(SerialQueueTest, DestructorRunsWhatIsQueued) {
    int ran = 0;
    {
        SerialQueue queue("vx.test.serial");
        for (int i = 0; i < 100; ++i) queue.async([&ran] { ++ran; });
    }
    EXPECT_EQ(ran, 100);
}

// The last owner of a queue may let go of it inside one of its own work items.
TEST(SerialQueueTest, DroppedByItsOwnWorkItemFinishesTheRest) {
    auto queue = std::make_shared<SerialQueue>("vx.test.serial");
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> laterRan;
    queue->async([opened] { opened.wait(); });
    queue->async([keep = queue] {});
    queue->async([&laterRan] { laterRan.set_value(); });
    queue.reset();
    gate.set_value();
    EXPECT_EQ(laterRan.get_future().wait_for(kHangGuard), std::future_status::ready);
}

}  // namespace
}  // namespace vx
