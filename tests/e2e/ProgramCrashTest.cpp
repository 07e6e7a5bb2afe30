#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <sstream>
#include <thread>

#include "LoopbackReports.h"
#include "ProgramSandbox.h"
#include "core/Files.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 48;
// Answers to see before the kill: well inside the burst, which never ends by itself.
constexpr std::size_t kAnswersBeforeKill = 300;
constexpr auto kGiveUp = std::chrono::seconds(60);

// The text the burst page puts for record N (see test/burst.html).
std::string textFor(long n) {
    return R"({"n":)" + std::to_string(n) + R"(,"key":"r)" + std::to_string(n % kKeys) +
           R"(","pad":")" + std::string(512 + (n * 7919) % 32768, 'x') + R"("})";
}

struct Reported {
    bool started = false;
    std::map<std::string, long> lastAcknowledged;  // by key: the last put answered "ok"
    std::size_t acknowledged = 0;
    std::vector<std::string> failures;  // answers other than "ok"
};

Reported parseReports(const std::vector<std::string>& bodies) {
    Reported reported;
    for (const auto& body : bodies) {
        std::istringstream lines(body);
        for (std::string line; std::getline(lines, line);) {
            if (line == "start") {
                reported.started = true;
            } else if (line.rfind("ok ", 0) == 0) {
                long n = std::stol(line.substr(3));
                auto& last = reported.lastAcknowledged["r" + std::to_string(n % kKeys)];
                last = std::max(last, n);
                ++reported.acknowledged;
            } else {
                reported.failures.push_back(line);
            }
        }
    }
    return reported;
}

// The real program, killed without warning while a page writes records as fast as it can.
TEST(ProgramCrashTest, RecordsAnsweredOkSurviveAKillDuringABurst) {
    LoopbackReports reports;
    ASSERT_GT(reports.port(), 0) << "no loopback endpoint";
    ProgramSandbox sandbox;
    // The sandbox's start page is the burst.
    fs::copy_file(sandbox.www() / "test" / "burst.html", sandbox.www() / "index.html",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(sandbox.restoreWindowOn("index.html?report=" + std::to_string(reports.port()) +
                                        "&keys=" + std::to_string(kKeys)));
    ASSERT_TRUE(sandbox.start());

    const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    Reported seen;
    while (std::chrono::steady_clock::now() < deadline) {
        seen = parseReports(reports.bodies());
        if (seen.acknowledged >= kAnswersBeforeKill || !seen.failures.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = sandbox.killWith(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the program ended before the kill, status " << status << "\n"
        << sandbox.output();
    // What the page reported before the kill, and what was still on its way.
    const Reported reported = parseReports(reports.bodies());
    ASSERT_TRUE(reported.started) << "the burst page never reported\n" << sandbox.output();
    EXPECT_TRUE(reported.failures.empty()) << reported.failures.front();
    ASSERT_GE(reported.acknowledged, kAnswersBeforeKill) << sandbox.output();

    // Every file that "all" would list is a whole record; each key holds the last put that was
    // answered "ok", or a later one that was still unanswered.
    const fs::path books = sandbox.storeRoot() / "sheets" / "books";
    std::map<std::string, long> onDisk;
    int leftOver = 0;
    for (const auto& entry : fs::directory_iterator(books)) {
        const auto name = entry.path().filename().string();
        if (entry.path().extension() != ".json") {
            ++leftOver;
            continue;
        }
        SCOPED_TRACE(name);
        auto text = readWholeFile(entry.path());
        ASSERT_TRUE(text);
        auto record = parseJson(*text);
        ASSERT_TRUE(record && record->is_object() && (*record)["n"].is_number_integer())
            << "not a whole record: " << text->substr(0, 200);
        const long n = (*record)["n"].get<long>();
        const std::string key = name.substr(0, name.size() - 5);
        EXPECT_EQ(key, "r" + std::to_string(n % kKeys));
        EXPECT_EQ(*text, textFor(n));
        onDisk[key] = n;
    }
    // Temporary files of writes the kill cut short may stay; "all" never lists them.
    RecordProperty("leftOverFiles", leftOver);
    RecordProperty("answeredOk", static_cast<int>(reported.acknowledged));
    for (const auto& [key, last] : reported.lastAcknowledged) {
        auto found = onDisk.find(key);
        ASSERT_NE(found, onDisk.end()) << key << " was answered ok but is not on disk";
        EXPECT_GE(found->second, last) << key << " lost the put answered ok";
    }
}

}  // namespace
}  // namespace vx::e2e
