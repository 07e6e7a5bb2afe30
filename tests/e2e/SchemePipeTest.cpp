#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/gtk/SchemePipe.h"

namespace vx {
namespace {

std::string readAll(SchemePipe& pipe, std::size_t capacity = 1024) {
    std::string taken;
    char buffer[1024];
    for (;;) {
        auto result = pipe.read(buffer, std::min(capacity, sizeof buffer));
        if (result.status != SchemePipe::ReadStatus::data) break;
        taken.append(buffer, result.bytes);
    }
    return taken;
}

TEST(SchemePipeTest, PiecesSentBeforeAFailureArriveBeforeIt) {
    SchemePipe pipe;
    pipe.append("abc");
    pipe.append("defg");
    pipe.fail("Cannot decode");
    pipe.append("late");
    EXPECT_EQ(readAll(pipe, 2), "abcdefg");
    char buffer[8];
    auto last = pipe.read(buffer, sizeof buffer);
    EXPECT_EQ(last.status, SchemePipe::ReadStatus::failed);
    EXPECT_EQ(last.error, "Cannot decode");
    EXPECT_TRUE(pipe.drained());
}

TEST(SchemePipeTest, ReadIsEmptyUntilMoreComesOrTheAnswerEnds) {
    SchemePipe pipe;
    int readable = 0;
    pipe.setOnReadable([&] { ++readable; });
    char buffer[8];
    EXPECT_EQ(pipe.read(buffer, sizeof buffer).status, SchemePipe::ReadStatus::empty);
    pipe.append("x");
    pipe.end();
    EXPECT_EQ(readable, 2);
    EXPECT_EQ(readAll(pipe), "x");
    EXPECT_EQ(pipe.read(buffer, sizeof buffer).status, SchemePipe::ReadStatus::end);
}

TEST(SchemePipeTest, WaitForRoomReturnsOnceTheReaderCaughtUp) {
    SchemePipe pipe;
    pipe.append(std::string(100, 'a'));
    std::thread sender([&] { pipe.waitForRoom(10); });
    char buffer[95];
    pipe.read(buffer, sizeof buffer);
    sender.join();
    EXPECT_EQ(pipe.unread(), 5u);
}

TEST(SchemePipeTest, StopLetsAWaitingSenderGo) {
    SchemePipe pipe;
    pipe.append(std::string(100, 'a'));
    std::thread sender([&] { pipe.waitForRoom(0); });
    pipe.stop();
    sender.join();
    EXPECT_TRUE(pipe.stopped());
}

TEST(SchemePipeTest, StopCallbackRunsOnceBeforeTheTaskTurnsStopped) {
    SchemePipe pipe;
    int calls = 0;
    bool stoppedDuringCallback = true;
    pipe.setOnStopped([&] {
        ++calls;
        stoppedDuringCallback = pipe.stopped();
    });
    pipe.stop();
    pipe.stop();
    EXPECT_EQ(calls, 1);
    // A server that sees the stop may drop the task at once, so whoever reports the stop must
    // have taken hold of the task before.
    EXPECT_FALSE(stoppedDuringCallback);
    EXPECT_TRUE(pipe.stopped());
    pipe.append("ignored");
    EXPECT_EQ(pipe.unread(), 0u);
}

}  // namespace
}  // namespace vx
