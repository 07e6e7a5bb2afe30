/*
 * Tests SerialQueue, which runs work items one at a time on a thread of its own. async queues an
 * item and returns. sync waits until its item has run on the queue, passes on any exception it
 * threw, and runs in place when called from the queue's own thread. isCurrent tells whether the
 * caller is on that thread. The tests also cover the destructor running what is queued, the last
 * owner being dropped inside an item, and letGo, after which the thread finishes the queued items
 * by itself.
 */
#include <gtest/gtest.h>

#include <atomic>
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
            // A second item entering before the first one leaves would push running to 2 and set
            // overlapped.
            overlapped = overlapped || ++running > 1;
            order.push_back(i);
            --running;
        });
    }
    // The empty sync item runs after all 500 earlier items, so order is complete before it is
    // read.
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
    // This item blocks until the gate opens, so sync can only see earlierRan set if it runs behind
    // it on the queue.
    queue.async([opened, &earlierRan] {
        opened.wait();
        earlierRan = true;
    });
    // Opened before sync so the blocked item can finish; with the gate still shut, sync would wait
    // forever.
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
        // Called from within the queue, this sync runs straight away; queueing it behind the outer
        // item would deadlock.
        queue.sync([&] { steps.push_back("inner"); });
        steps.push_back("after");
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner", "after"}));
}

TEST(SerialQueueTest, SyncPassesOnTheException) {
    SerialQueue queue("vx.test.serial");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("bad"); }), std::runtime_error);
    int after = 0;
    // A thrown item leaves the queue usable for later items.
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

TEST(SerialQueueTest, DestructorRunsWhatIsQueued) {
    int ran = 0;
    {
        SerialQueue queue("vx.test.serial");
        // The destructor returns only after all 100 items have run, so ran is read once they are
        // done.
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
    // Keeps the queue busy so the item holding keep is still queued when the test drops its own
    // pointer.
    queue->async([opened] { opened.wait(); });
    queue->async([keep = queue] {});
    queue->async([&laterRan] { laterRan.set_value(); });
    // From here the captured keep is the last owner; when that item finishes, the queue goes away
    // on its own thread and the third item must still run.
    queue.reset();
    gate.set_value();
    EXPECT_EQ(laterRan.get_future().wait_for(kHangGuard), std::future_status::ready);
}

// An owner that must not wait lets the queue go: the running item and the rest finish on the
// queue's own thread after the queue object is gone.
TEST(SerialQueueTest, LetGoReturnsWhileAnItemRunsAndTheThreadFinishesAlone) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> started;
    std::promise<void> lastRan;
    // Shared and atomic because items still run and count after the queue object and this scope
    // are gone.
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        SerialQueue queue("vx.test.serial");
        queue.async([opened, &started, ran] {
            started.set_value();
            opened.wait();
            ++*ran;
        });
        for (int i = 0; i < 10; ++i) queue.async([ran] { ++*ran; });
        queue.async([&lastRan] { lastRan.set_value(); });
        // Waiting for started makes sure the first item is running, not just queued, when letGo is
        // called.
        ASSERT_EQ(started.get_future().wait_for(kHangGuard), std::future_status::ready);
        queue.letGo();
        // A join here would never return: the gate opens only below.
    }
    // The scope has ended yet nothing has counted: the first item is still held at the gate and
    // the rest wait behind it.
    EXPECT_EQ(ran->load(), 0);
    gate.set_value();
    ASSERT_EQ(lastRan.get_future().wait_for(kHangGuard), std::future_status::ready);
    // 11 is the gated item plus the ten counting items.
    EXPECT_EQ(ran->load(), 11);
}

TEST(SerialQueueTest, StillKnowsItsThreadOnceLetGo) {
    auto queue = std::make_unique<SerialQueue>("vx.test.serial");
    std::promise<bool> onQueue;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // The queue object stays alive in the unique_ptr, so raw still points at it when the item
    // runs.
    SerialQueue* raw = queue.get();
    queue->async([raw, opened, &onQueue] {
        opened.wait();
        onQueue.set_value(raw->isCurrent());
    });
    queue->letGo();
    gate.set_value();
    auto answer = onQueue.get_future();
    ASSERT_EQ(answer.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(answer.get());
    // letGo does not make the test thread count as the queue's thread.
    EXPECT_FALSE(queue->isCurrent());
}

}  // namespace
}  // namespace vx
