/*
 * Checks the GLib main queue that a GtkPlatform hands out: the order and thread of posted work,
 * timers and their cancelling, runSync from either thread, shut-down, and work that throws. Each
 * test queues work and then drives the platform's loop through spinUntil until the state it
 * watches holds, so posted work runs only while the test thread spins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/gtk/GtkPlatform.h"

namespace vx {
namespace {

// The main queue over GLib's default main context; no display is needed for it.
class GlibMainQueueTest : public ::testing::Test {
protected:
    // Passes iterateUntil the condition with a limit of 10; the tests treat a false result as the
    // condition never holding within that limit.
    bool spinUntil(const std::function<bool()>& done) { return platform.iterateUntil(done, 10); }

    GtkPlatform platform{"com.corbanix.vxoffice.e2e.queue", false};
    // Declared after platform, so platform is built first; the cast relies on mainQueue()
    // returning a GlibMainQueue.
    GlibMainQueue& queue = static_cast<GlibMainQueue&>(platform.mainQueue());
};

TEST_F(GlibMainQueueTest, PostedWorkRunsOnTheMainThreadInPostingOrder) {
    std::vector<int> ran;
    std::atomic<int> fromThreads{0};
    bool allOnMain = true;
    // Fifty posts from the test thread; ran is read back below to check that they ran in posting
    // order.
    for (int i = 0; i < 50; ++i) queue.post([&, i] { ran.push_back(i); });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                // Four threads of 100 posts each give the 400 awaited below; allOnMain is a plain
                // bool because only the posted work, which must run on the main thread, touches
                // it.
                queue.post([&] {
                    allOnMain = allOnMain && queue.isMainThread();
                    ++fromThreads;
                });
            }
        });
    }
    for (auto& poster : posters) poster.join();
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 50 && fromThreads == 400; }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST_F(GlibMainQueueTest, TimersRunInTimeOrderUnlessCancelled) {
    std::vector<std::string> ran;
    // Posted in the reverse order of their delays (0.10, 0.05, 0.01), so the run order can only
    // come from the timers; the second cancel of the same handle must do no harm.
    queue.postAfter(0.10, [&] { ran.push_back("last"); });
    auto cancelled = queue.postAfter(0.05, [&] { ran.push_back("cancelled"); });
    queue.postAfter(0.01, [&] { ran.push_back("first"); });
    queue.cancel(cancelled);
    queue.cancel(cancelled);
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "last"}));
}

TEST_F(GlibMainQueueTest, RunSyncRunsOnTheMainThreadAndWaits) {
    bool ranOnMain = false;
    queue.runSync([&] { ranOnMain = queue.isMainThread(); });
    EXPECT_TRUE(ranOnMain) << "on the main thread it runs at once";

    std::atomic<bool> returned{false};
    int value = 0;
    // The worker's runSync can only finish while the main thread spins the loop below, so the test
    // spins until returned is set and only then joins.
    std::thread worker([&] {
        queue.runSync([&] {
            ranOnMain = queue.isMainThread();
            value = 42;
        });
        // The work has run by the time runSync returns.
        EXPECT_EQ(value, 42);
        returned = true;
    });
    ASSERT_TRUE(spinUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(GlibMainQueueTest, ShutDownLetsWaitersGoAndDropsWork) {
    std::atomic<bool> ran{false};
    // Whether the worker waits already or comes after the shut-down, it must return without the
    // work having run: the main loop is over.
    std::thread worker([&] { queue.runSync([&] { ran = true; }); });
    queue.shutDown();
    worker.join();
    queue.post([&] { ran = true; });
    queue.postAfter(0, [&] { ran = true; });
    queue.runSync([&] { ran = true; });
    // Spins for 0.1 with a condition that never holds, which gives any work that was not dropped
    // its chance to run.
    platform.iterateUntil([] { return false; }, 0.1);
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(queue.isShutDown());
}

TEST_F(GlibMainQueueTest, FailingWorkDoesNotStopTheQueue) {
    bool after = false;
    // The throw must not leave the queue stuck: the next posted item still runs.
    queue.post([] { throw std::runtime_error("broken"); });
    queue.post([&] { after = true; });
    EXPECT_TRUE(spinUntil([&] { return after; }));
}

}  // namespace
}  // namespace vx
