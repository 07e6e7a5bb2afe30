#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/ThreadCheck.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"

namespace vx::test {
namespace {

// Runs `call` on a thread of its own and waits for it.
void onAnotherThread(const std::function<void()>& call) {
    std::thread worker(call);
    worker.join();
}

void drawOnTheMainThreadOnly(const MainQueue& queue, int& drawn) {
    VX_MAIN_THREAD_ONLY(queue);
    ++drawn;
}

class ThreadCheckTest : public ::testing::Test {
protected:
    // The death tests start a thread, so the child starts afresh rather than forking this one.
    ThreadCheckTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    ManualClock clock_;
    ManualMainQueue queue_{clock_};
};

TEST_F(ThreadCheckTest, TheManualQueuesMainThreadIsTheThreadThatMadeIt) {
    EXPECT_TRUE(queue_.isMainThread());
    bool onWorker = true;
    onAnotherThread([&] { onWorker = queue_.isMainThread(); });
    EXPECT_FALSE(onWorker);
}

TEST_F(ThreadCheckTest, TheMainThreadPasses) {
    requireMainThread(queue_, "fine");
    int drawn = 0;
    drawOnTheMainThreadOnly(queue_, drawn);
    EXPECT_EQ(drawn, 1);
}

TEST_F(ThreadCheckTest, AnotherThreadAbortsNamingTheFunction) {
    EXPECT_DEATH(onAnotherThread([&] { requireMainThread(queue_, "vx::Widget::paint()"); }),
                 "vx::Widget::paint\\(\\): called off the main thread");
}

TEST_F(ThreadCheckTest, TheEntryPointCheckNamesItsFunctionWhereChecksAreOn) {
    int drawn = 0;
    if (kThreadChecks) {
        EXPECT_DEATH(onAnotherThread([&] { drawOnTheMainThreadOnly(queue_, drawn); }),
                     "drawOnTheMainThreadOnly.*called off the main thread");
    } else {
        // Left out of this build: the call goes through.
        onAnotherThread([&] { drawOnTheMainThreadOnly(queue_, drawn); });
        EXPECT_EQ(drawn, 1);
    }
}

}  // namespace
}  // namespace vx::test
