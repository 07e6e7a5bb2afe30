// The player link in the real program: a page's panel request for a watch site starts the
// vx-player beside the program (here a stub that logs each line it reads), which hears "active"
// first and then the command with the window's frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "KvRecords.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/Json.h"
#include "platform/Rect.h"
// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;

// A window's place on the screen with y going up from the screen's bottom, as the player takes it.
std::optional<Rect> frameFromBelow(unsigned long window) {
    Display* display = openTestDisplay();
    if (!display) return std::nullopt;
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    std::optional<Rect> frame;
    if (XGetWindowAttributes(display, window, &attributes) &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        const int screenHeight = DisplayHeight(display, DefaultScreen(display));
        frame =
            Rect{static_cast<double>(x), static_cast<double>(screenHeight - y - attributes.height),
                 static_cast<double>(attributes.width), static_cast<double>(attributes.height)};
    }
    XCloseDisplay(display);
    return frame;
}

class ProgramPlayerLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const fs::path player = sandbox.programDir() / "vx-player";
        fs::copy_file(stubPlayerProgram(), player);
        fs::permissions(player, fs::perms::owner_all);
        // The program passes its environment on to the player it starts.
        ::setenv("VX_STUB_PLAYER_LOG", log.c_str(), 1);
        fs::copy_file(sandbox.www() / "desktop" / "panels-driver.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
        ASSERT_TRUE(sandbox.start());
        ASSERT_TRUE(records.waitFor("panelsDriver", kPageTimeoutSeconds)) << "no page";
    }

    void TearDown() override {
        ::unsetenv("VX_STUB_PLAYER_LOG");
        if (HasFailure()) {
            std::cerr << "--- program output\n"
                      << sandbox.output() << "--- player log\n"
                      << readWholeFile(log).value_or("") << "\n";
        }
    }

    // Hands `act` to the Orb's "panel" act through the page, and waits for it to be done.
    void panelAct(const Json& act) {
        ASSERT_TRUE(orderPanelAct(records, ++orders, act, kPageTimeoutSeconds))
            << "the page never handed on " << act.dump();
    }

    // The lines the player read, without the process id before each.
    std::vector<Json> playerLines() const {
        std::vector<Json> lines;
        std::istringstream text(readWholeFile(log).value_or(""));
        for (std::string line; std::getline(text, line);) {
            const auto space = line.find(' ');
            if (space == std::string::npos) continue;
            if (auto parsed = parseJson(line.substr(space + 1))) lines.push_back(*parsed);
        }
        return lines;
    }

    // The commands the player read, without the "active" lines: the program sends one whenever it
    // gains or loses the focus, which other windows on a shared display can take at any time.
    std::vector<Json> playerCommands() const {
        std::vector<Json> commands;
        for (Json& line : playerLines()) {
            if (line["cmd"] != "active") commands.push_back(std::move(line));
        }
        return commands;
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    const fs::path log = sandbox.tempRoot() / "player.log";
    int orders = 0;
};

TEST_F(ProgramPlayerLinkTest, APanelRequestStartsThePlayerBesideTheProgram) {
    ASSERT_NO_FATAL_FAILURE(
        panelAct({{"kind", "watch"}, {"site", "Netflix"}, {"question", "news"}}));
    ASSERT_TRUE(waitUntil([&] { return playerCommands().size() >= 1; }, 30))
        << "the player never heard the request";
    const auto lines = playerLines();
    EXPECT_EQ(lines[0]["cmd"], "active");
    EXPECT_TRUE(lines[0]["on"].is_boolean());
    const Json command = playerCommands()[0];
    EXPECT_EQ(command["cmd"], "show");
    EXPECT_EQ(command["kind"], "watch");
    EXPECT_EQ(command["site"], "Netflix");
    EXPECT_EQ(command["query"], "news");

    const auto windows = pageWindowsOf(sandbox.pid());
    ASSERT_EQ(windows.size(), 1u);
    const auto frame = frameFromBelow(windows.front());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(command["hostFrame"].is_array()) << command.dump();
    ASSERT_EQ(command["hostFrame"].size(), 4u);
    EXPECT_NEAR(command["hostFrame"][0].get<double>(), frame->x, 1);
    EXPECT_NEAR(command["hostFrame"][1].get<double>(), frame->y, 1);
    EXPECT_NEAR(command["hostFrame"][2].get<double>(), frame->width, 1);
    EXPECT_NEAR(command["hostFrame"][3].get<double>(), frame->height, 1);

    // The next request goes to the same player.
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "social"}, {"show", false}}));
    ASSERT_TRUE(waitUntil([&] { return playerCommands().size() >= 2; }, 30));
    EXPECT_EQ(playerCommands()[1]["cmd"], "hide");
    EXPECT_EQ(playerCommands()[1]["kind"], "social");
}

}  // namespace
}  // namespace vx::e2e
