// The Orb in the real program with two windows: a change of its settings made in one window
// reaches the other, the new key typed on the real keyboard opens the Orb's command box, the
// setting outlives a restart, and the Orb menu's items reach the page.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KvRecords.h"
#include "PlatformFixture.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;
const std::vector<std::string> kApps{"doc", "sheets"};

class ProgramOrbKeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const auto& app : kApps) {
            fs::copy_file(sandbox.www() / "desktop" / "orb.html",
                          sandbox.www() / app / "index.html", fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(sandbox.restoreWindowsOn({"doc/index.html", "sheets/index.html"}));
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    // What the app's page last reported of its Orb, once `accept` takes it.
    std::optional<Json> orbOf(
        const std::string& app,
        const std::function<bool(const Json&)>& accept = [](const Json&) { return true; }) {
        return records.waitFor("orb" + app, kPageTimeoutSeconds, accept);
    }

    // The app whose window has the keyboard: the one typing reaches.
    std::optional<std::string> focusedApp() {
        std::optional<std::string> found;
        waitUntil(
            [&] {
                for (const auto& app : kApps) {
                    auto orb = records.get("orb" + app);
                    if (orb && orb->value("focused", false)) found = app;
                }
                return found.has_value();
            },
            kPageTimeoutSeconds);
        return found;
    }

    // xdotool types into the window that has the display's focus, as a person would.
    void type(const std::vector<std::string>& keys) {
        std::vector<std::string> words{"xdotool", "key", "--clearmodifiers"};
        words.insert(words.end(), keys.begin(), keys.end());
        ASSERT_EQ(sandbox.runTool(words), 0);
    }
    void typeText(const std::string& text) {
        ASSERT_EQ(sandbox.runTool({"xdotool", "type", "--clearmodifiers", text}), 0);
    }

    // The screen as a PNG under the build tree, once the page's last changes are drawn: a blank
    // window compresses to a few kilobytes, a drawn page to more.
    void screenshot(const std::string& name) {
        fs::create_directories(outputDir());
        const auto png = outputDir() / name;
        // A few frames for what changed last to be drawn.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_TRUE(waitUntil(
            [&] {
                fs::remove(png);
                if (sandbox.runTool({"import", "-window", "root", png.string()}) != 0) return false;
                auto bytes = readWholeFile(png);
                return bytes && bytes->size() > 20000;
            },
            30))
            << "the window never showed the page";
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    std::shared_ptr<void> display = holdDisplay();
};

bool shortcutIs(const Json& settings, const std::string& shortcut) {
    return settings.is_object() && settings.value("shortcut", "") == shortcut;
}

TEST_F(ProgramOrbKeyboardFocusTest,
       ANewShortcutReachesEveryWindowAndTheKeyboardAndOutlivesARestart) {
    ASSERT_TRUE(sandbox.start());
    for (const auto& app : kApps) ASSERT_TRUE(orbOf(app)) << app << " never reported its Orb";
    const auto typing = focusedApp();
    ASSERT_TRUE(typing) << "no window had the keyboard focus";
    const std::string other = *typing == "doc" ? "sheets" : "doc";

    // The window without the keyboard changes the key; both Orbs are handed the new settings.
    ASSERT_TRUE(records.put("order" + other, {{"id", 1}, {"set", {{"shortcut", "f5"}}}}));
    auto done = records.waitFor("done" + other, kPageTimeoutSeconds);
    ASSERT_TRUE(done);
    EXPECT_TRUE(shortcutIs((*done)["answer"], "f5")) << done->dump();
    for (const auto& app : kApps) {
        auto orb = orbOf(app, [](const Json& orb) {
            return !orb["applied"].empty() && shortcutIs(orb["applied"].back(), "f5");
        });
        ASSERT_TRUE(orb) << app << " was never handed the new key; it reported "
                         << records.get("orb" + app).value_or(Json()).dump();
        EXPECT_EQ((*orb)["buttonTitle"], "Orb: F5");
    }

    // The old key opens nothing any more; the new one opens the command box, which takes what
    // is typed next and runs it on Return.
    ASSERT_NO_FATAL_FAILURE(type({"ctrl+k"}));
    ASSERT_NO_FATAL_FAILURE(type({"F5"}));
    auto opened = orbOf(*typing, [](const Json& orb) { return orb["commandBox"] == true; });
    ASSERT_TRUE(opened) << "F5 never opened the command box; the page reported "
                        << records.get("orb" + *typing).value_or(Json()).dump();
    ASSERT_NO_FATAL_FAILURE(typeText("fly to the moon"));
    screenshot("program-orb-command-box.png");
    ASSERT_NO_FATAL_FAILURE(type({"Return"}));
    auto answered = orbOf(*typing, [](const Json& orb) { return orb["toast"].is_string(); });
    ASSERT_TRUE(answered);
    EXPECT_EQ((*answered)["toast"], "Not understood: \u201cfly to the moon\u201d");
    EXPECT_EQ((*answered)["commandBox"], false);
    // By now every key typed before has had its effect: only F5 opened the box.
    EXPECT_EQ((*answered)["commands"], 1);
    // Esc on the real keyboard closes the box.
    ASSERT_NO_FATAL_FAILURE(type({"F5"}));
    ASSERT_TRUE(orbOf(*typing, [](const Json& orb) { return orb["commands"] == 2; }));
    ASSERT_NO_FATAL_FAILURE(type({"Escape"}));
    EXPECT_TRUE(orbOf(*typing, [](const Json& orb) {
        return orb["commands"] == 2 && orb["commandBox"] == false;
    }));

    // After a restart the windows come back, their Orbs read the stored key, and it still works.
    ASSERT_TRUE(sandbox.stopWith(SIGTERM, 30));
    for (const auto& app : kApps) fs::remove(sandbox.storeRoot() / "kv" / ("orb" + app + ".json"));
    ASSERT_TRUE(sandbox.start());
    for (const auto& app : kApps) {
        auto orb = orbOf(app, [](const Json& orb) { return orb["buttonTitle"] == "Orb: F5"; });
        EXPECT_TRUE(orb) << app << " came back without the stored key; it reported "
                         << records.get("orb" + app).value_or(Json()).dump();
    }
    const auto typingAgain = focusedApp();
    ASSERT_TRUE(typingAgain);
    ASSERT_NO_FATAL_FAILURE(type({"F5"}));
    EXPECT_TRUE(orbOf(*typingAgain, [](const Json& orb) { return orb["commandBox"] == true; }))
        << "F5 opened nothing after the restart";
}

TEST_F(ProgramOrbKeyboardFocusTest, TheOrbMenuItemsReachTheFrontPage) {
    if (sandbox.runTool({"which", "dbus-daemon", "gdbus"}) != 0) {
        GTEST_SKIP() << "dbus-daemon or gdbus is not installed";
    }
    ASSERT_TRUE(sandbox.startSessionBus());
    ASSERT_TRUE(sandbox.start());
    for (const auto& app : kApps) ASSERT_TRUE(orbOf(app));
    const auto front = focusedApp();
    ASSERT_TRUE(front);

    // Command…
    ASSERT_TRUE(sandbox.activateAction("menuOrb", kPageTimeoutSeconds));
    auto orb = orbOf(*front, [](const Json& orb) { return orb["commandBox"] == true; });
    ASSERT_TRUE(orb) << "Command… never opened the command box";
    EXPECT_EQ((*orb)["commands"], 1);

    // Orb Settings…: the sheet, over the command box's page.
    ASSERT_TRUE(sandbox.activateAction("menuOrbSettings", kPageTimeoutSeconds));
    orb = orbOf(*front, [](const Json& orb) { return orb["settingsSheet"] == true; });
    ASSERT_TRUE(orb) << "Orb Settings… never opened the settings sheet";
    EXPECT_EQ((*orb)["settingsSheets"], 1);

    // Listen: the voice overlay shows, whatever the microphone's answer.
    ASSERT_TRUE(sandbox.activateAction("menuListen", kPageTimeoutSeconds));
    orb = orbOf(*front, [](const Json& orb) { return orb["voice"].is_string(); });
    ASSERT_TRUE(orb) << "Listen never showed the voice overlay";
    EXPECT_EQ((*orb)["listens"], 1);
    RecordProperty("voiceState", (*orb)["voice"].get<std::string>());

    // None of it reached the other window.
    const std::string other = *front == "doc" ? "sheets" : "doc";
    auto untouched = records.get("orb" + other);
    ASSERT_TRUE(untouched);
    EXPECT_EQ((*untouched)["commands"], 0);
    EXPECT_EQ((*untouched)["settingsSheets"], 0);
    EXPECT_EQ((*untouched)["listens"], 0);
}

}  // namespace
}  // namespace vx::e2e
