// The in-app browser in the real program: a page's link to a web address opens a browser tab,
// the browser's keys typed on the real keyboard open, reload, zoom and cycle tabs, and the tabs
// come back after a restart. The sites are pages of a loopback server that report their width
// and visibility back to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackReports.h"
#include "PlatformFixture.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kTimeoutSeconds = 60;

std::string sitePage(const std::string& path) {
    return "<!doctype html><meta charset=utf-8><title>Site " + path +
           "</title><body style=\"font:40px sans-serif;background:#eef3ff\"><h1>Site page " + path +
           "</h1><script>"
           "const report = () => fetch('/report', {method: 'POST', body: JSON.stringify("
           "{path: location.pathname, width: innerWidth, visible: document.visibilityState}))"
           ".catch(() => {});"
           "addEventListener('load', report); addEventListener('resize', report);"
           "document.addEventListener('visibilitychange', report);"
           "</script></body>";
}

class ProgramBrowserKeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(site.port(), 0);
        site.servePages([](const std::string& path) { return sitePage(path); });
        fs::copy_file(sandbox.www() / "desktop" / "browser-link.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    std::string siteUrl(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(site.port()) + path;
    }
    std::size_t getsOf(const std::string& path) {
        const auto gets = site.gets();
        return static_cast<std::size_t>(std::count(gets.begin(), gets.end(), path));
    }
    // The last report of the page at `path`; null before any.
    Json lastReport(const std::string& path) {
        Json last;
        for (const auto& body : site.bodies()) {
            auto report = Json::parse(body, nullptr, false);
            if (report.is_object() && report.value("path", "") == path) last = report;
        }
        return last;
    }
    Json savedTabs() {
        auto text = readWholeFile(sandbox.configHome() / "vxoffice" / "settings.json");
        if (!text) return nullptr;
        auto settings = Json::parse(*text, nullptr, false);
        return settings.is_object() ? settings.value("vx.browser.tabs", Json()) : Json();
    }
    void type(const std::vector<std::string>& keys) {
        std::vector<std::string> words{"xdotool", "key", "--clearmodifiers"};
        words.insert(words.end(), keys.begin(), keys.end());
        ASSERT_EQ(sandbox.runTool(words), 0);
    }
    void screenshot(const std::string& name) {
        fs::create_directories(outputDir());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto png = outputDir() / name;
        ASSERT_EQ(sandbox.runTool({"import", "-window", "root", png.string()}), 0);
        std::error_code ignored;
        if (fs::is_directory("/work/wt/shots")) {
            fs::copy_file(png, fs::path("/work/wt/shots") / name,
                          fs::copy_options::overwrite_existing, ignored);
        }
    }

    LoopbackReports site;
    ProgramSandbox sandbox;
    std::shared_ptr<void> display = holdDisplay();
};

TEST_F(ProgramBrowserKeyboardFocusTest, LinksKeysAndRestartReachTheBrowsersTabs) {
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/one")));
    ASSERT_TRUE(sandbox.start());
    // The page's link opened a browser tab over the window.
    ASSERT_TRUE(waitUntil([&] { return lastReport("/one").is_object(); }, kTimeoutSeconds))
        << "the linked page never loaded";
    ASSERT_TRUE(
        waitUntil([&] { return savedTabs() == Json::array({siteUrl("/one")}); }, kTimeoutSeconds))
        << savedTabs().dump();

    // Ctrl+T: a new tab with its address focused; the first tab's page is hidden.
    type({"ctrl+t"});
    ASSERT_TRUE(waitUntil([&] { return lastReport("/one").value("visible", "") == "hidden"; },
                          kTimeoutSeconds));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(sandbox.runTool({"xdotool", "type", "--clearmodifiers", siteUrl("/two")}), 0);
    type({"Return"});
    ASSERT_TRUE(waitUntil([&] { return lastReport("/two").is_object(); }, kTimeoutSeconds));

    // Ctrl+R reloads the page.
    type({"ctrl+r"});
    ASSERT_TRUE(waitUntil([&] { return getsOf("/two") >= 2; }, kTimeoutSeconds));

    // Ctrl+= zooms in: the page has fewer CSS pixels across.
    ASSERT_TRUE(waitUntil([&] { return lastReport("/two").value("width", 0) > 0; }, 10));
    const int width = lastReport("/two").value("width", 0);
    type({"ctrl+equal"});
    ASSERT_TRUE(
        waitUntil([&] { return lastReport("/two").value("width", 0) < width; }, kTimeoutSeconds))
        << lastReport("/two").dump();
    screenshot("browser-program-zoomed.png");

    // Shift+Ctrl+] cycles to the next tab, wrapping round to the first.
    type({"ctrl+shift+bracketright"});
    ASSERT_TRUE(waitUntil([&] { return lastReport("/one").value("visible", "") == "visible"; },
                          kTimeoutSeconds))
        << lastReport("/one").dump();
    ASSERT_TRUE(waitUntil(
        [&] {
            return savedTabs() == Json::array({siteUrl("/one"), siteUrl("/two")});
        },
        kTimeoutSeconds))
        << savedTabs().dump();

    // After a restart, opening the browser brings the saved tabs back.
    ASSERT_TRUE(sandbox.stopWith(SIGTERM, kTimeoutSeconds));
    const auto onesBefore = getsOf("/one");
    const auto twosBefore = getsOf("/two");
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/three")));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(waitUntil([&] { return getsOf("/three") >= 1; }, kTimeoutSeconds));
    EXPECT_TRUE(
        waitUntil([&] { return getsOf("/one") > onesBefore && getsOf("/two") > twosBefore; },
                  kTimeoutSeconds));
    ASSERT_TRUE(waitUntil(
        [&] {
            return savedTabs() ==
                   Json::array({siteUrl("/one"), siteUrl("/two"), siteUrl("/three")});
        },
        kTimeoutSeconds))
        << savedTabs().dump();
    screenshot("browser-program-restarted.png");
}

}  // namespace
}  // namespace vx::e2e
