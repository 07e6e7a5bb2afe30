/*
 * Checks PipeChildProcess against /bin/cat, which echoes its input back. Output bytes and the end
 * of output arrive through callbacks run by the main queue. The fixture appends the bytes to
 * received_ and counts ends, and runUntil pumps the queue until a condition holds. The tests cover
 * ordering, shutdown on destruction, pipes not leaking into later children, bounded buffering for
 * a stopped child, a killed child, and programs that cannot start.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"
#include "platform/PipeChildProcess.h"

namespace vx::test {
namespace {

// cat echoes its input and ends at its end: a child that reads, writes and can be stopped.
constexpr const char* kEcho = "/bin/cat";

class PipeChildProcessTest : public ::testing::Test {
protected:
    // The first callback gets output bytes and the second the end of output; start gives null when
    // the program cannot run.
    std::unique_ptr<ChildProcess> start(const std::filesystem::path& program = kEcho) {
        return PipeChildProcess::start(
            queue_, program,
            {[this](std::string bytes) { received_ += bytes; }, [this] { ++ends_; }});
    }
    // Whether the process is gone (reaped by the child's own waiting thread).
    bool goneWithin(int pid) {
        // kill with signal 0 sends nothing and fails once no process has that pid.
        return queue_.runUntil([pid] { return ::kill(pid, 0) != 0; });
    }

    ManualClock clock_;
    ManualMainQueue queue_{clock_};
    std::string received_;
    // How many times the end callback has run.
    int ends_ = 0;
};

TEST_F(PipeChildProcessTest, WrittenBytesComeBackInOrder) {
    auto child = start();
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->isRunning());
    ASSERT_TRUE(child->write("one\n"));
    ASSERT_TRUE(child->write("two\n"));
    ASSERT_TRUE(queue_.runUntil([this] { return received_ == "one\ntwo\n"; }));
}

TEST_F(PipeChildProcessTest, ClosingEndsTheChildWithoutAnEvent) {
    auto child = start();
    ASSERT_TRUE(child);
    const int pid = child->pid();
    // Destroying the handle is what stops the child.
    child.reset();
    EXPECT_TRUE(goneWithin(pid));
    // Any queued callbacks run before the count is checked; a close made by the owner must not
    // raise the end callback.
    queue_.drain();
    EXPECT_EQ(ends_, 0);
}

// If the second child inherited the first's input pipe, the first cat would never see end of input
// and would never exit.
TEST_F(PipeChildProcessTest, ALaterChildDoesNotKeepAnEarlierOnesInputOpen) {
    auto first = start();
    auto second = start();
    ASSERT_TRUE(first && second);
    const int pid = first->pid();
    first.reset();
    EXPECT_TRUE(goneWithin(pid));
    EXPECT_TRUE(second->isRunning());
}

TEST_F(PipeChildProcessTest, AStoppedChildNeverBlocksWritesAndGetsThemInOrderLater) {
    auto child = start();
    ASSERT_TRUE(child);
    // A stopped cat reads nothing, so writes pile up in the pipe and then in the process's own
    // queue.
    ASSERT_EQ(::kill(child->pid(), SIGSTOP), 0);
    // The pipe takes what it holds, then up to the limit waits; past that, writes are refused.
    std::string sent;
    int accepted = 0;
    const std::string line(1000, 'x');
    // Lines of about 1004 bytes, written until a write is refused.
    for (int i = 0; i < 1000; ++i) {
        const std::string numbered = std::to_string(i) + line + "\n";
        if (!child->write(numbered)) break;
        sent += numbered;
        ++accepted;
    }
    EXPECT_LT(accepted, 1000);
    // More than kMaxWaiting was accepted, because the pipe's own buffer held the rest.
    EXPECT_GT(sent.size(), ChildProcess::kMaxWaiting);
    EXPECT_FALSE(child->write("more\n"));
    // Resumed, cat drains everything that was accepted, in order.
    ASSERT_EQ(::kill(child->pid(), SIGCONT), 0);
    ASSERT_TRUE(queue_.runUntil([&] { return received_.size() >= sent.size(); }));
    EXPECT_EQ(received_, sent);
    // Room again once it has read.
    EXPECT_TRUE(child->write("after\n"));
}

TEST_F(PipeChildProcessTest, AKilledChildEndsItsOutputAndRefusesWrites) {
    auto child = start();
    ASSERT_TRUE(child);
    ASSERT_EQ(::kill(child->pid(), SIGKILL), 0);
    // The end callback runs exactly once after the kill.
    ASSERT_TRUE(queue_.runUntil([this] { return ends_ == 1; }));
    EXPECT_TRUE(goneWithin(child->pid()));
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(child->write("late\n"));
}

TEST_F(PipeChildProcessTest, AProgramThatCannotStartGivesNothing) {
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_FALSE(start("/nonexistent/vx-player"));
    // A directory cannot be run either, so it too gives null.
    EXPECT_FALSE(start(folder));
}

}  // namespace
}  // namespace vx::test
