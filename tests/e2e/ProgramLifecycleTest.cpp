// The real program closing a window and quitting while a page has large store work queued: the
// other windows go on answering, the program ends on its own terms, and what was answered "ok"
// is on the disk.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackReports.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// A store of about 20 MB, and many reads of all of it asked for at once.
constexpr int kRecords = 20;
constexpr int kRecordBytes = 1'000'000;
constexpr int kQueued = 200;
// Long enough for any machine to start and fill the store; only a hang ever reaches it.
constexpr double kSetUpSeconds = 60;
// Generous bounds for "ends" and "closes": a closing page gets one second to keep its work safe,
// and the stores one more for the writes they had begun.
constexpr double kQuitSeconds = 30;
constexpr double kCloseSeconds = 30;

// The text the page puts for record N (see test/lifecycle.html).
std::string textFor(int n) {
    return R"({"n":)" + std::to_string(n) + R"(,"pad":")" + std::string(kRecordBytes, 'x') +
           R"("})";
}

struct Pong {
    long n = 0;
    long long sentAtMs = 0;  // the page's wall clock
    long latencyMs = 0;
};

// What the pages reported so far.
struct Reported {
    std::vector<int> acknowledged;  // records answered "ok"
    std::optional<double> oneAllSeconds;
    bool queued = false;
    std::vector<Pong> pongs;
    std::vector<std::string> failures;
};

Reported parseReports(const std::vector<std::string>& bodies) {
    Reported reported;
    for (const auto& body : bodies) {
        std::istringstream lines(body);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "ok") {
                int n = -1;
                words >> n;
                reported.acknowledged.push_back(n);
            } else if (word == "one") {
                double ms = 0;
                words >> ms;
                reported.oneAllSeconds = ms / 1000;
            } else if (word == "queued") {
                reported.queued = true;
            } else if (word == "pong") {
                Pong pong;
                words >> pong.n >> pong.sentAtMs >> pong.latencyMs;
                reported.pongs.push_back(pong);
            } else {
                reported.failures.push_back(line);
            }
        }
    }
    return reported;
}

long long wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

std::string describeStatus(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
}

class ProgramLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(reports.port(), 0) << "no loopback endpoint";
        // The sandbox's start page is the test page; its query says what each window does.
        fs::copy_file(sandbox.www() / "test" / "lifecycle.html", sandbox.www() / "index.html",
                      fs::copy_options::overwrite_existing);
    }

    std::string pagePath(const std::string& role, const std::string& name) const {
        return "index.html?report=" + std::to_string(reports.port()) + "&role=" + role +
               "&name=" + name + "&records=" + std::to_string(kRecords) +
               "&size=" + std::to_string(kRecordBytes) + "&queued=" + std::to_string(kQueued);
    }

    Reported reported() const { return parseReports(reports.bodies()); }

    // Waits until the loading page has queued its reads; false when it failed or never did.
    bool waitForQueuedReads() {
        bool ready = waitUntil(
            [&] {
                auto seen = reported();
                return seen.queued || !seen.failures.empty();
            },
            kSetUpSeconds);
        auto seen = reported();
        EXPECT_TRUE(seen.failures.empty()) << seen.failures.front();
        EXPECT_EQ(seen.acknowledged.size(), static_cast<std::size_t>(kRecords));
        return ready && seen.queued && seen.failures.empty();
    }

    // Every record answered "ok" holds the text that was put.
    void expectAcknowledgedRecordsIntact() const {
        for (int n : reported().acknowledged) {
            auto text = readWholeFile(sandbox.storeRoot() / "sheets" / "books" /
                                      ("big" + std::to_string(n) + ".json"));
            ASSERT_TRUE(text) << "record " << n << " was answered ok but is not on disk";
            EXPECT_TRUE(*text == textFor(n)) << "record " << n << " is not what was put";
        }
    }

    // Windows of the program by title, once all of `titles` show.
    std::map<std::string, unsigned long> windowsTitled(const std::vector<std::string>& titles) {
        std::map<std::string, unsigned long> found;
        waitUntil(
            [&] {
                found.clear();
                for (unsigned long window : pageWindowsOf(sandbox.pid())) {
                    if (auto title = windowTitle(window)) found[*title] = window;
                }
                for (const auto& title : titles) {
                    if (!found.count(title)) return false;
                }
                return true;
            },
            kSetUpSeconds);
        return found;
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    LoopbackReports reports;
    ProgramSandbox sandbox;
};

TEST_F(ProgramLifecycleTest, QuitWithLargeAnswersQueuedEndsCleanlyAndKeepsTheRecords) {
    ASSERT_TRUE(sandbox.restoreWindowOn(pagePath("load", "Loaded")));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(waitForQueuedReads());

    // Quit as the session asks a program to, while the reads are still being answered.
    const auto quitStarted = SteadyClock::now();
    const auto status = sandbox.stopWith(SIGTERM, kQuitSeconds);
    const double quitSeconds = secondsSince(quitStarted);
    ASSERT_TRUE(status) << "still running " << kQuitSeconds << " s after the quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(status);
    RecordProperty("quitMs", static_cast<int>(quitSeconds * 1000));
    std::cout << "quit took " << quitSeconds << " s\n";

    expectAcknowledgedRecordsIntact();
    // A write still queued behind the reads at the quit is made when the read running then ends
    // within the program's wait; on a busy machine it may not, so this is only told.
    const auto late = readWholeFile(sandbox.storeRoot() / "kv" / "late.json");
    // Made or not, a record is never left half written.
    if (late) {
        EXPECT_EQ(*late, "\"late\"");
    }
    const bool lateKept = late.has_value();
    RecordProperty("queuedWriteKept", lateKept ? 1 : 0);
    std::cout << "the write queued behind the reads was " << (lateKept ? "kept" : "cut") << "\n";
}

TEST_F(ProgramLifecycleTest, ClosingAWindowWithQueuedWorkLeavesTheOtherAnswering) {
    ASSERT_TRUE(
        sandbox.restoreWindowsOn({pagePath("load", "Closing"), pagePath("ping", "Staying")}));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(waitForQueuedReads());
    auto windows = windowsTitled({"Closing", "Staying"});
    ASSERT_EQ(windows.size(), 2u) << "the two windows never showed with their titles";
    // The closed window's reads would take this long to drain if each were as quick as the one
    // the page timed alone: an answer well within it did not wait for them.
    const double drainSeconds = kQueued * reported().oneAllSeconds.value_or(0);
    const double answerBound = std::min(drainSeconds / 2, kCloseSeconds);
    ASSERT_GT(answerBound, 1) << "the reads are too quick here for the test to tell";

    const long long closeAtMs = wallClockMs();
    const auto closeStarted = SteadyClock::now();
    ASSERT_TRUE(closeAsTheDesktopDoes(windows["Closing"]));

    // The other window answers calls made after the close, one after another.
    const auto answeredAfterClose = [&] {
        std::vector<Pong> after;
        for (const auto& pong : reported().pongs) {
            if (pong.sentAtMs >= closeAtMs) after.push_back(pong);
        }
        return after;
    };
    std::optional<double> firstAnswerSeconds;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto after = answeredAfterClose();
            if (!after.empty() && !firstAnswerSeconds)
                firstAnswerSeconds = secondsSince(closeStarted);
            return after.size() >= 5;
        },
        answerBound))
        << "the staying window answered " << answeredAfterClose().size()
        << " calls made after the close within " << answerBound << " s";
    double closeSeconds = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            auto left = pageWindowsOf(sandbox.pid());
            closeSeconds = secondsSince(closeStarted);
            return std::find(left.begin(), left.end(), windows["Closing"]) == left.end();
        },
        kCloseSeconds))
        << "the closing window is still there";
    long maxLatencyMs = 0;
    for (const auto& pong : answeredAfterClose())
        maxLatencyMs = std::max(maxLatencyMs, pong.latencyMs);
    RecordProperty("firstAnswerAfterCloseMs",
                   static_cast<int>(firstAnswerSeconds.value_or(-1) * 1000));
    RecordProperty("maxLatencyAfterCloseMs", static_cast<int>(maxLatencyMs));
    std::cout << "draining the closed window's reads: " << drainSeconds << " s; closed after "
              << closeSeconds
              << " s; first answer after the close request: " << firstAnswerSeconds.value_or(-1)
              << " s; slowest call made after it: " << maxLatencyMs << " ms\n";

    // Still there and still answering a while later.
    const std::size_t answeredBefore = answeredAfterClose().size();
    EXPECT_TRUE(
        waitUntil([&] { return answeredAfterClose().size() >= answeredBefore + 5; }, answerBound));
    EXPECT_TRUE(sandbox.running());
    EXPECT_TRUE(reported().failures.empty()) << reported().failures.front();
    expectAcknowledgedRecordsIntact();

    const auto status = sandbox.stopWith(SIGTERM, kQuitSeconds);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << describeStatus(status);
}

}  // namespace
}  // namespace vx::e2e
