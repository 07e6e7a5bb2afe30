/*
 * Unit tests of SchemePipe, the buffer between the sender of a scheme answer and its reader. They
 * check that pieces and failures are read in order and that the reader is told when data or the
 * end arrives. They also check that a sender waits for room through a callback and that a stop
 * takes effect once.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/SchemePipe.h"

namespace vx {
namespace {

// Reads pieces of at most capacity bytes until read returns anything but data, so the end, a
// failure or an empty pipe each stop it. With capacity 2, "abcdefg" takes four reads.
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
    // "late" comes after the failure and must never be read.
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
    // One call for the append and one for the end.
    EXPECT_EQ(readable, 2);
    EXPECT_EQ(readAll(pipe), "x");
    EXPECT_EQ(pipe.read(buffer, sizeof buffer).status, SchemePipe::ReadStatus::end);
}

TEST(SchemePipeTest, RoomComesOnceTheReaderCaughtUp) {
    SchemePipe pipe;
    pipe.append(std::string(100, 'a'));
    bool room = false;
    pipe.whenRoom(10, [&] { room = true; });
    // Nothing waits meanwhile: the sender's thread is free.
    EXPECT_FALSE(room);
    char buffer[95];
    // After 50 bytes are read, 50 remain unread, still more than 10, so the callback waits; after
    // 45 more, only 5 remain.
    pipe.read(buffer, 50);
    EXPECT_FALSE(room);
    pipe.read(buffer, 45);
    EXPECT_TRUE(room);
    EXPECT_EQ(pipe.unread(), 5u);
    // With room already, at once.
    bool again = false;
    pipe.whenRoom(10, [&] { again = true; });
    EXPECT_TRUE(again);
}

TEST(SchemePipeTest, StopLetsAWaitingSenderGo) {
    SchemePipe pipe;
    pipe.append(std::string(100, 'a'));
    bool room = false;
    // The callback records stopped(), showing that a stop releases the waiting sender with the
    // pipe already stopped.
    pipe.whenRoom(0, [&] { room = pipe.stopped(); });
    pipe.stop();
    EXPECT_TRUE(room);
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
    // The second stop must not call the callback again.
    pipe.stop();
    EXPECT_EQ(calls, 1);
    // A server that sees the stop may drop the task at once, so whoever reports the stop must
    // have taken hold of the task before.
    EXPECT_FALSE(stoppedDuringCallback);
    EXPECT_TRUE(pipe.stopped());
    // Data appended after a stop is dropped.
    pipe.append("ignored");
    EXPECT_EQ(pipe.unread(), 0u);
}

}  // namespace
}  // namespace vx
