/*
 * Checks PlayerLine, which reads newline-ended JSON commands from one descriptor and writes events
 * as lines to another. The fixture joins it to two pipes and a manual main queue, so commands are
 * handed over only while the test runs the queue. listen takes one handler per command and one for
 * end of input. The tests cover how lines are split and dropped, when end of input is reported,
 * what emit writes or refuses, and teardown before the end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fakes/ManualMainQueue.h"
#include "player/PlayerLine.h"

namespace vx::test {
namespace {

// A player line over two pipes: the test writes commands into one and reads events from the other.
class PlayerLineTest : public ::testing::Test {
protected:
    PlayerLineTest() {
        int in[2];
        int out[2];
        // O_CLOEXEC keeps the pipe ends out of any child process started during the test.
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        // The test keeps the command pipe's write end and the event pipe's read end; the line gets
        // the other two.
        commandsIn_ = FileDescriptor(in[1]);
        eventsOut_ = FileDescriptor(out[0]);
        line = std::make_unique<PlayerLine>(FileDescriptor(in[0]), FileDescriptor(out[1]));
        line->listen(
            queue, [this](Json command) { commands.push_back(std::move(command)); },
            [this] { ++ended; });
    }

    void send(std::string_view bytes) { ASSERT_TRUE(commandsIn_.writeAll(bytes).ok()); }
    // Closing the write end is what gives the line's reader end of input.
    void endInput() { (void)commandsIn_.close(); }
    std::string readEvents() {
        std::string bytes(4096, '\0');
        // A single read of up to 4096 bytes; emit has already written by the time this is called.
        const ssize_t count = ::read(eventsOut_.get(), bytes.data(), bytes.size());
        // A failed read returns −1, which becomes an empty result instead of a negative size.
        bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return bytes;
    }

    ManualClock clock;
    ManualMainQueue queue{clock};
    std::vector<Json> commands;
    int ended = 0;
    std::unique_ptr<PlayerLine> line;

private:
    FileDescriptor commandsIn_;
    FileDescriptor eventsOut_;
};

// Only JSON objects are handed over. [1], an empty line, 7 and text that is not JSON are dropped.
// An object split across two writes is joined, and a line ending in CR LF still parses.
TEST_F(PlayerLineTest, HandsCommandsOverInOrderAcrossReadsAndDropsOtherLines) {
    send("{\"cmd\":\"show\",\"kind\":\"watch\"}\n[1]\n\n7\nnot json\n{\"cmd\":");
    ASSERT_TRUE(queue.runUntil([&] { return commands.size() == 1; }));
    send("\"hide\",\"kind\":\"social\"}\r\n{\"cmd\":\"active\"}\n");
    ASSERT_TRUE(queue.runUntil([&] { return commands.size() == 3; }));
    EXPECT_EQ(commands[0], (Json{{"cmd", "show"}, {"kind", "watch"}}));
    EXPECT_EQ(commands[1], (Json{{"cmd", "hide"}, {"kind", "social"}}));
    EXPECT_EQ(commands[2], (Json{{"cmd", "active"}}));
    EXPECT_EQ(ended, 0);
}

// The second object has no line feed before end of input, so it is dropped, and the end handler
// still runs after the first command.
TEST_F(PlayerLineTest, EndOfInputComesAfterTheLastCommandAndALineWithoutLineFeedIsNeverHandled) {
    send("{\"cmd\":\"show\",\"kind\":\"watch\"}\n{\"cmd\":\"hide\",\"kind\":\"watch\"}");
    endInput();
    ASSERT_TRUE(queue.runUntil([&] { return ended == 1; }));
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(PlayerLineTest, EmitWritesOneCompactLine) {
    ASSERT_TRUE(line->emit({{"event", "hidden"}, {"kind", "watch"}}));
    EXPECT_EQ(readEvents(), "{\"event\":\"hidden\",\"kind\":\"watch\"}\n");
    // A value that is not an object is refused, and emit returns false.
    EXPECT_FALSE(line->emit(Json::array({1})));
}

// Destroying the line before end of input must not call the end handler.
TEST_F(PlayerLineTest, StopsItsReaderWhenItGoesBeforeTheEndOfInput) {
    line.reset();
    EXPECT_EQ(ended, 0);
}

// The event pipe's read end is closed, so writing fails with EPIPE. With SIGPIPE ignored, the
// write error comes back as false instead of the signal ending the test process.
TEST(PlayerLineWrites, EmitFailsQuietlyOnceTheReaderHasGone) {
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ::close(out[0]);
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ::close(in[1]);
    // The program ignores the broken-pipe signal, as this test process must too.
    auto previous = signal(SIGPIPE, SIG_IGN);
    PlayerLine line{FileDescriptor(in[0]), FileDescriptor(out[1])};
    EXPECT_FALSE(line.emit({{"event", "ready"}}));
    // The previous handler is restored so later tests run with the default signal behaviour.
    signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace vx::test
