// The browser's saved tabs coming back in the real program: opening a window's browser over many
// saved tabs holds up no other window and makes the page of the tab in front only; tabs whose
// sites cannot be reached stay saved; a saved address of a script never runs. The sites are a
// loopback server that counts what it is asked for.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackReports.h"
#include "LoopbackServer.h"
#include "PlatformFixture.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kTimeoutSeconds = 60;
constexpr int kSavedTabs = 20;

// A port on the loopback where nothing listens: a site that cannot be reached.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// The engine's web processes working for the process `pid`, however deep below it they run.
int webProcessesOf(pid_t pid) {
    std::map<pid_t, pid_t> parents;
    std::vector<pid_t> webProcesses;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the name may hold spaces and brackets.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        const pid_t self = std::stoi(name);
        parents[self] = parent;
        if (line.substr(open + 1, close - open - 1).starts_with("WebKitWebProces")) {
            webProcesses.push_back(self);
        }
    }
    int count = 0;
    for (pid_t process : webProcesses) {
        for (pid_t up = parents[process]; up > 1; up = parents[up]) {
            if (up == pid) {
                ++count;
                break;
            }
        }
    }
    return count;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

class ProgramBrowserRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(site.port(), 0);
        ASSERT_GT(reports.port(), 0);
        fs::copy_file(sandbox.www() / "desktop" / "browser-link.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    fs::path settingsFile() const { return sandbox.configHome() / "vxoffice" / "settings.json"; }
    void saveTabs(const Json& tabs, int current) {
        fs::create_directories(settingsFile().parent_path());
        ASSERT_TRUE(writeFileAtomically(
                        settingsFile(),
                        Json{{"vx.browser.tabs", tabs}, {"vx.browser.current", current}}.dump())
                        .ok());
    }
    Json savedTabs() const {
        auto settings = parseJson(readWholeFile(settingsFile()).value_or("")).value_or(Json());
        return settings.is_object() ? settings.value("vx.browser.tabs", Json()) : Json();
    }
    // How often the site was asked for `path`.
    int asked(const std::string& path) const { return site.count(path); }

    // Pages at "/page-N" with their own titles; "/empty" answers 204, as a site with nothing to
    // show does.
    LoopbackServer site{[](SoupServerMessage* message, const std::string& path, GHashTable*) {
        if (path.starts_with("/empty")) {
            LoopbackServer::answer(message, 204, "text/plain", "");
            return;
        }
        LoopbackServer::answer(message, 200, "text/html; charset=utf-8",
                               "<!doctype html><title>Site " + path +
                                   "</title><body style=\"font:40px sans-serif\">Site page " +
                                   path + "</body>");
    }};
    LoopbackReports reports;
    ProgramSandbox sandbox;
    std::shared_ptr<void> display = holdDisplay();
};

// Opening the browser over 20 saved tabs, from one window, while another window's page keeps
// asking the bridge: its answers keep coming, and the program makes the page of one tab only.
TEST_F(ProgramBrowserRestoreTest, TwentySavedTabsOpenWithoutHoldingUpAnotherWindow) {
    Json saved = Json::array();
    for (int i = 0; i < kSavedTabs; ++i) saved.push_back(site.url("/page-" + std::to_string(i)));
    ASSERT_NO_FATAL_FAILURE(saveTabs(saved, 5));
    const std::string report = "?report=" + std::to_string(reports.port());
    const std::string opened = site.url("/opened");
    // The two windows' apps show the test page, each in its role.
    for (const char* app : {"doc", "sheets"}) {
        fs::copy_file(sandbox.www() / "test" / "browser-open.html",
                      sandbox.www() / app / "index.html", fs::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(
        sandbox.restoreWindowsOn({"doc/index.html" + report + "&role=open&after=4000&url=" + opened,
                                  "sheets/index.html" + report + "&role=ping"}));
    ASSERT_TRUE(sandbox.start());

    auto reported = [&](const std::string& word) {
        std::vector<std::vector<double>> lines;
        for (const auto& body : reports.bodies()) {
            std::istringstream in(body);
            for (std::string line; std::getline(in, line);) {
                std::istringstream words(line);
                std::string first;
                words >> first;
                if (first != word) continue;
                std::vector<double> numbers;
                for (double number; words >> number;) numbers.push_back(number);
                lines.push_back(numbers);
            }
        }
        return lines;
    };
    ASSERT_TRUE(waitUntil([&] { return reported("ping").size() > 50; }, kTimeoutSeconds))
        << "the other window never asked the bridge";
    const int before = webProcessesOf(sandbox.pid());
    ASSERT_TRUE(waitUntil([&] { return !reported("opened").empty(); }, kTimeoutSeconds));
    const double openedAt = reported("opened").front().at(0);
    // The new tab shows its page, and the reopened tab in front (the saved current) is not
    // shown: the requested page came on top.
    ASSERT_TRUE(waitUntil([&] { return asked("/opened") == 1; }, kTimeoutSeconds));
    // Every call the other window made from the opening on, for a few seconds.
    constexpr double kMeasuredMs = 6000;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& ping : reported("ping")) {
                if (ping.at(0) > openedAt + kMeasuredMs) return true;
            }
            return false;
        },
        kTimeoutSeconds));
    std::vector<double> waits;
    for (const auto& ping : reported("ping")) {
        if (ping.at(0) >= openedAt && ping.at(0) <= openedAt + kMeasuredMs)
            waits.push_back(ping.at(1));
    }
    ASSERT_GT(waits.size(), 100u);
    const double p99 = percentile(waits, 0.99);
    const int after = webProcessesOf(sandbox.pid());
    std::cout << "other window's bridge while the browser opened over " << kSavedTabs
              << " saved tabs: " << waits.size() << " calls, p50 " << percentile(waits, 0.5)
              << " ms, p99 " << p99 << " ms, worst " << percentile(waits, 1.0) << " ms\n"
              << "web processes: " << before << " before the browser, " << after << " after\n";
    RecordProperty("bridgeP99Ms", std::to_string(p99));
    RecordProperty("webProcessesAdded", after - before);
    // A generous bound, far above the aim of 100 ms: a main thread that makes and loads every
    // reopened page at once holds the other window's calls for seconds.
    EXPECT_LT(p99, 1500);
    // The page shown; the engine may keep one spare.
    EXPECT_LE(after - before, 2);
    // No reopened tab was loaded, and every one stays saved with the new one.
    for (int i = 0; i < kSavedTabs; ++i) EXPECT_EQ(asked("/page-" + std::to_string(i)), 0) << i;
    saved.push_back(opened);
    EXPECT_TRUE(waitUntil([&] { return savedTabs() == saved; }, kTimeoutSeconds))
        << savedTabs().dump();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(sandbox.screenshot("browser-restore-twenty-tabs.png"));
}

// Saved while the sites could not be reached, the tabs come back and are saved again through a
// start, a failed load of the tab in front, and a quit; and once more through the next start.
TEST_F(ProgramBrowserRestoreTest, TabsSavedWhileOfflineSurviveAStartAndASave) {
    const int offline = closedPort();
    ASSERT_GT(offline, 0);
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(offline);
    const Json saved = Json::array({unreachable + "/saved", site.url("/empty-saved")});
    ASSERT_NO_FATAL_FAILURE(saveTabs(saved, 1));

    // The window's link opens an unreachable address on top of the reopened tabs.
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + unreachable + "/linked"));
    ASSERT_TRUE(sandbox.start());
    Json expected = saved;
    expected.push_back(unreachable + "/linked");
    EXPECT_TRUE(waitUntil([&] { return savedTabs() == expected; }, kTimeoutSeconds))
        << savedTabs().dump();
    // Long enough for the failed load to end and a later save to follow.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(sandbox.screenshot("browser-restore-offline.png"));
    ASSERT_TRUE(sandbox.stopWith(SIGTERM, kTimeoutSeconds));
    EXPECT_EQ(savedTabs(), expected);

    // The next start reopens them all; a site answering with nothing keeps its tab too.
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + site.url("/empty-linked")));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(waitUntil([&] { return asked("/empty-linked") == 1; }, kTimeoutSeconds));
    expected.push_back(site.url("/empty-linked"));
    EXPECT_TRUE(waitUntil([&] { return savedTabs() == expected; }, kTimeoutSeconds))
        << savedTabs().dump();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(sandbox.stopWith(SIGTERM, kTimeoutSeconds));
    EXPECT_EQ(savedTabs(), expected);
}

// A saved address of a script, even as the tab in front, is dropped before the browser opens:
// it never runs, and the next save leaves it out.
TEST_F(ProgramBrowserRestoreTest, ASavedScriptAddressNeverRuns) {
    if (sandbox.runTool({"which", "dbus-daemon", "gdbus"}) != 0) {
        GTEST_SKIP() << "dbus-daemon or gdbus is not installed";
    }
    // Run, it would make the page ask the site for "/ran".
    const std::string script = "javascript:'<img src=" + site.url("/ran") + ">'";
    ASSERT_NO_FATAL_FAILURE(saveTabs(Json::array({script, site.url("/page-kept")}), 0));
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
    ASSERT_TRUE(sandbox.startSessionBus());
    ASSERT_TRUE(sandbox.start());
    // The Browser command opens the browser with nothing more: the saved tab in front shows.
    ASSERT_TRUE(sandbox.activateAction("menuBrowser", kTimeoutSeconds));
    ASSERT_TRUE(waitUntil([&] { return asked("/page-kept") == 1; }, kTimeoutSeconds))
        << "the browser never showed the saved page";
    EXPECT_TRUE(waitUntil([&] { return savedTabs() == Json::array({site.url("/page-kept")}); },
                          kTimeoutSeconds))
        << savedTabs().dump();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(asked("/ran"), 0) << "the saved script ran";
    ASSERT_TRUE(sandbox.screenshot("browser-restore-script-dropped.png"));
}

}  // namespace
}  // namespace vx::e2e
