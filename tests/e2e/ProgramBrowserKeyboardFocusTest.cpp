// The in-app browser in the real program: a page's link to a web address opens a browser tab,
// the browser's keys typed on the real keyboard open, reload and cycle tabs, and the tabs come
// back after a restart. The sites are pages of a loopback server, which counts what it is asked
// for.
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
    if (path == "/link-menu") {
        // A link that fills the page, so that a click anywhere in the tab is on it.
        return "<!doctype html><meta charset=utf-8><title>Link menu</title><body style=margin:0>"
               "<a href=/saved style=\"position:fixed;inset:0;display:block;font:40px "
               "sans-serif;background:#eef3ff\">A link to keep</a></body>";
    }
    if (path.starts_with("/colour-")) {
        // One colour over the whole page, drawn once: nothing on it ever changes.
        const char* colour = path == "/colour-one" ? "rgb(255,128,0)" : "rgb(0,160,80)";
        return "<!doctype html><meta charset=utf-8><title>Colour</title><body style=\"margin:0;"
               "height:100vh;background:" +
               std::string(colour) + "\"></body>";
    }
    return "<!doctype html><meta charset=utf-8><title>Site " + path +
           "</title><body style=\"font:40px sans-serif;background:#eef3ff\"><h1>Site page " + path +
           "</h1></body>";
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
    Json savedSetting(const std::string& key) {
        auto text = readWholeFile(sandbox.configHome() / "vxoffice" / "settings.json");
        if (!text) return nullptr;
        auto settings = Json::parse(*text, nullptr, false);
        return settings.is_object() ? settings.value(key, Json()) : Json();
    }
    Json savedTabs() { return savedSetting("vx.browser.tabs"); }
    Json savedCurrent() { return savedSetting("vx.browser.current"); }
    void type(const std::vector<std::string>& keys) {
        std::vector<std::string> words{"xdotool", "key", "--clearmodifiers"};
        words.insert(words.end(), keys.begin(), keys.end());
        ASSERT_EQ(sandbox.runTool(words), 0);
    }
    void screenshot(const std::string& name) {
        // The last frames reach the screen first.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(sandbox.screenshot(name));
    }

    // Whether the screen shows a page of one colour over most of the browser's page area.
    bool colourShows(const std::string& name, int r, int g, int b) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!sandbox.screenshot(name)) return false;
        const auto box = colourBoxIn(outputDir() / name, r, g, b);
        return box && box->width >= 600 && box->height >= 300;
    }

    LoopbackReports site;
    ProgramSandbox sandbox;
    std::shared_ptr<void> display = holdDisplay();
};

TEST_F(ProgramBrowserKeyboardFocusTest, LinksKeysAndRestartReachTheBrowsersTabs) {
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/one")));
    ASSERT_TRUE(sandbox.start());
    // The page's link opened a browser tab over the window, which is kept.
    ASSERT_TRUE(waitUntil([&] { return getsOf("/one") == 1; }, kTimeoutSeconds))
        << "the linked page was never asked for";
    ASSERT_TRUE(
        waitUntil([&] { return savedTabs() == Json::array({siteUrl("/one")}); }, kTimeoutSeconds))
        << savedTabs().dump();

    // Ctrl+T: a new tab with its address focused; what is typed there opens in it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    type({"ctrl+t"});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_EQ(sandbox.runTool({"xdotool", "type", "--clearmodifiers", siteUrl("/two")}), 0);
    type({"Return"});
    ASSERT_TRUE(waitUntil([&] { return getsOf("/two") == 1; }, kTimeoutSeconds));
    ASSERT_TRUE(waitUntil(
        [&] {
            return savedTabs() == Json::array({siteUrl("/one"), siteUrl("/two")});
        },
        kTimeoutSeconds))
        << savedTabs().dump();

    // Ctrl+R reloads the page.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    type({"ctrl+r"});
    ASSERT_TRUE(waitUntil([&] { return getsOf("/two") == 2; }, kTimeoutSeconds));
    screenshot("browser-program-two-tabs.png");

    // Shift+Ctrl+] cycles to the next tab, wrapping round to the first: its place is saved.
    type({"ctrl+shift+bracketright"});
    ASSERT_TRUE(waitUntil([&] { return savedCurrent() == Json(0); }, kTimeoutSeconds))
        << savedCurrent().dump();

    // After a restart, opening the browser brings the saved tabs back.
    ASSERT_TRUE(sandbox.stopWith(SIGTERM, kTimeoutSeconds));
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/three")));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(waitUntil([&] { return getsOf("/three") == 1; }, kTimeoutSeconds));
    ASSERT_TRUE(waitUntil(
        [&] {
            return savedTabs() ==
                   Json::array({siteUrl("/one"), siteUrl("/two"), siteUrl("/three")});
        },
        kTimeoutSeconds))
        << savedTabs().dump();
    // The reopened tabs load when first shown: the one before the new tab, on Shift+Ctrl+[.
    EXPECT_EQ(getsOf("/one"), 1u);
    EXPECT_EQ(getsOf("/two"), 2u);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    type({"ctrl+shift+bracketleft"});
    EXPECT_TRUE(waitUntil([&] { return getsOf("/two") == 3; }, kTimeoutSeconds))
        << Json(site.gets()).dump();
    EXPECT_EQ(getsOf("/one"), 1u);
    screenshot("browser-program-restarted.png");
}

// A right click on a link in a tab offers "Save Link to Library" second; chosen, it keeps the link
// in the Library.
TEST_F(ProgramBrowserKeyboardFocusTest, TheLinkMenuSavesALinkToTheLibrary) {
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/link-menu")));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(waitUntil([&] { return getsOf("/link-menu") == 1; }, kTimeoutSeconds));
    std::vector<unsigned long> windows;
    ASSERT_TRUE(waitUntil(
        [&] {
            windows = pageWindowsOf(sandbox.pid());
            return !windows.empty();
        },
        kTimeoutSeconds));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Well below the browser's bar, on the link.
    ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", "--window", std::to_string(windows.back()),
                               "240", "320", "click", "3"}),
              0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    screenshot("browserrest-program-link-menu.png");
    // The menu opens at the pointer, one entry every 30 pixels: the second entry's middle.
    ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", "--window", std::to_string(windows.back()),
                               "300", "372", "click", "1"}),
              0);

    const auto items = sandbox.storeRoot() / "orb" / "items";
    Json saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::error_code error;
            for (fs::directory_iterator it(items, error), end; !error && it != end;
                 it.increment(error)) {
                // The Library holds the program's own first items as well.
                saved = parseJson(readWholeFile(it->path()).value_or("")).value_or(Json());
                if (saved.is_object() && saved.value("url", std::string()) == siteUrl("/saved")) {
                    return true;
                }
            }
            return false;
        },
        kTimeoutSeconds))
        << "the link was not saved to the Library";
    EXPECT_EQ(saved["pageUrl"], siteUrl("/link-menu"));
    // Saving is all it did: the link was not followed.
    EXPECT_EQ(getsOf("/saved"), 0u);
}

// A tab shown again shows its page at once, though that page never draws anything new; the
// page is not asked for again.
TEST_F(ProgramBrowserKeyboardFocusTest, ATabShownAgainShowsItsUnchangingPage) {
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/colour-one")));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(waitUntil([&] { return getsOf("/colour-one") == 1; }, kTimeoutSeconds));
    ASSERT_TRUE(
        waitUntil([&] { return colourShows("browser-tabs-shown-one.png", 255, 128, 0); }, 20))
        << "the first page never showed";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    type({"ctrl+t"});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_EQ(sandbox.runTool({"xdotool", "type", "--clearmodifiers", siteUrl("/colour-two")}), 0);
    type({"Return"});
    ASSERT_TRUE(waitUntil([&] { return getsOf("/colour-two") == 1; }, kTimeoutSeconds));
    ASSERT_TRUE(
        waitUntil([&] { return colourShows("browser-tabs-shown-two.png", 0, 160, 80); }, 20))
        << "the second page never showed";

    for (int round = 1; round <= 2; ++round) {
        const std::string shot = "browser-tabs-shown-again-" + std::to_string(round);
        // The tabs: the new-tab page the browser opened with, then the two pages.
        type({"ctrl+shift+bracketleft"});
        EXPECT_TRUE(waitUntil([&] { return colourShows(shot + "-one.png", 255, 128, 0); }, 10))
            << "shown again, round " << round << ", the first tab shows no page";
        type({"ctrl+shift+bracketright"});
        EXPECT_TRUE(waitUntil([&] { return colourShows(shot + "-two.png", 0, 160, 80); }, 10))
            << "shown again, round " << round << ", the second tab shows no page";
    }
    EXPECT_EQ(getsOf("/colour-one"), 1u);
    EXPECT_EQ(getsOf("/colour-two"), 1u);
}

}  // namespace
}  // namespace vx::e2e
