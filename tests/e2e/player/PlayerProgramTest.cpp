// The real vx-player driven over its standard input and output, its windows seen through X11, its
// sites served by a loopback server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>

#include "BuildPaths.h"
#include "PlayerProcess.h"
#include "ToolRun.h"
#include "core/Files.h"

extern char** environ;

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWatchTitle = "Films & TV";
constexpr const char* kSocialTitle = "Social";

Json shown(const char* kind) {
    return {{"event", "shown"}, {"kind", kind}};
}
Json hidden(const char* kind) {
    return {{"event", "hidden"}, {"kind", kind}};
}

bool viewable(const char* title) {
    auto window = findXWindow(title);
    return window && window->viewable;
}

// The frame in root coordinates (y down) of a desktop frame on the 1600 x 1000 test screen.
Rect onRoot(const Rect& frame) {
    return Rect{frame.x, 1000 - frame.maxY(), frame.width, frame.height};
}

// Waits until the window is `width` wide, give or take the rounding to whole pixels.
bool waitForWidth(const char* title, double width, double seconds = 10) {
    return waitFor(
        [&] {
            auto window = findXWindow(title);
            return window && std::abs(window->rootFrame.width - width) < 3;
        },
        seconds);
}

void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 2);
    EXPECT_NEAR(actual.y, expected.y, 2);
    EXPECT_NEAR(actual.width, expected.width, 2);
    EXPECT_NEAR(actual.height, expected.height, 2);
}

class PlayerProgramTest : public ::testing::Test {
protected:
    void startPlayer(const Json& settings = Json::object()) {
        ASSERT_TRUE(player.start(settings));
        ASSERT_EQ(player.nextEvent(), (Json{{"event", "ready"}}));
    }
    void expectEvent(const Json& expected, double seconds = 20) {
        auto event = player.nextEvent(seconds);
        ASSERT_TRUE(event) << "no event, expected " << expected;
        EXPECT_EQ(*event, expected);
    }
    PlayerProcess player;
};

TEST_F(PlayerProgramTest, ReadyComesFirstAndNoWindowBeforeACommand) {
    startPlayer();
    EXPECT_FALSE(findXWindow(kWatchTitle));
    EXPECT_FALSE(findXWindow(kSocialTitle));
    EXPECT_FALSE(player.nextEvent(1));
}

TEST_F(PlayerProgramTest, CommandsMapAndUnmapTheWindowsWithTheirEventsInOrder) {
    startPlayer();
    // Lines that are no commands, split over writes, change nothing.
    ASSERT_TRUE(player.write(
        "\n[1]\n7\nnot json\n{\"cmd\":\"show\"}\n{\"cmd\":\"show\",\"kind\":\"Watch\"}\n"));
    ASSERT_TRUE(player.write("{\"cmd\":\"show\","));
    ASSERT_TRUE(player.write("\"kind\":\"watch\"}\n"));
    expectEvent(shown("watch"));
    EXPECT_TRUE(waitFor([] { return viewable(kWatchTitle); }, 10));

    struct Step {
        Json command;
        Json event;
        const char* title;
        bool mapped;
    };
    const Step steps[] = {
        {{{"cmd", "hide"}, {"kind", "watch"}}, hidden("watch"), kWatchTitle, false},
        {{{"cmd", "hide"}, {"kind", "watch"}}, hidden("watch"), kWatchTitle, false},
        {{{"cmd", "toggle"}, {"kind", "watch"}}, shown("watch"), kWatchTitle, true},
        {{{"cmd", "toggle"}, {"kind", "watch"}, {"site", "Nope"}},
         hidden("watch"),
         kWatchTitle,
         false},
        {{{"cmd", "anything"}, {"kind", "social"}}, shown("social"), kSocialTitle, true},
        {{{"cmd", "toggle"}, {"kind", "social"}, {"site", "Instagram"}},
         shown("social"),
         kSocialTitle,
         true},
        {{{"cmd", "toggle"}, {"kind", "social"}, {"query", "x"}},
         hidden("social"),
         kSocialTitle,
         false},
        {{{"cmd", "fill"}, {"kind", "watch"}, {"on", false}}, shown("watch"), kWatchTitle, true},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(player.send(step.command));
        expectEvent(step.event);
        EXPECT_TRUE(waitFor([&] { return viewable(step.title) == step.mapped; }, 10))
            << step.command;
    }
}

TEST_F(PlayerProgramTest, FramesOnAKnownScreenPlacementAndFill) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}}));
    expectEvent(shown("watch"));
    ASSERT_TRUE(waitFor([] { return viewable(kWatchTitle); }, 10));
    // A 1600 x 1000 screen without panels: 760 wide, 16:9 under a 52-point bar, 40 from the left
    // and 60 from the bottom.
    expectNear(findXWindow(kWatchTitle)->rootFrame, onRoot({40, 60, 760, 479.5}));

    // The social window's first placement inside VX Office's window, then filling it.
    ASSERT_TRUE(
        player.send({{"cmd", "show"}, {"kind", "social"}, {"hostFrame", {100, 100, 1000, 700}}}));
    expectEvent(shown("social"));
    ASSERT_TRUE(waitFor([] { return viewable(kSocialTitle); }, 10));
    ASSERT_TRUE(waitFor(
        [] {
            auto window = findXWindow(kSocialTitle);
            return window && std::abs(window->rootFrame.height - 620) < 3;
        },
        10));
    expectNear(findXWindow(kSocialTitle)->rootFrame, onRoot({176, 132, 900, 620}));

    ASSERT_TRUE(player.send({{"cmd", "fill"}, {"kind", "social"}}));
    expectEvent(shown("social"));
    ASSERT_TRUE(waitForWidth(kSocialTitle, 1000));
    expectNear(findXWindow(kSocialTitle)->rootFrame, onRoot({100, 100, 1000, 700}));
    ASSERT_TRUE(player.send({{"cmd", "fill"}, {"kind", "social"}, {"on", false}}));
    expectEvent(shown("social"));
    ASSERT_TRUE(waitForWidth(kSocialTitle, 900));
    expectNear(findXWindow(kSocialTitle)->rootFrame, onRoot({176, 132, 900, 620}));
}

TEST_F(PlayerProgramTest, SiteAndFrameAreKeptInTheSettingsFile) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"site", "youtube"}}));
    expectEvent(shown("watch"));
    ASSERT_TRUE(player.send({{"cmd", "hide"}, {"kind", "watch"}}));
    expectEvent(hidden("watch"));
    const auto settings = parseJson(readWholeFile(player.settingsFile()).value_or(""));
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["vx.player.watch.site"], Json(3));
    EXPECT_EQ((*settings)["NSWindow Frame vx.player.watch.v2"], Json("40 60 760 479.5"));
    EXPECT_TRUE(waitFor([&] { return player.sites().count("/") >= 1; }, 20));
}

TEST_F(PlayerProgramTest, CtrlWHidesAndALaterShowFindsTheSamePage) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"site", "Netflix"}}));
    expectEvent(shown("watch"));
    ASSERT_TRUE(waitFor([&] { return player.sites().count("/browse") == 1; }, 20));
    ASSERT_TRUE(waitFor([] { return viewable(kWatchTitle); }, 10));
    const auto window = findXWindow(kWatchTitle);
    ASSERT_TRUE(runTool({"xdotool", "windowfocus", "--sync", std::to_string(window->id)}));
    ASSERT_TRUE(runTool({"xdotool", "key", "ctrl+w"}));
    expectEvent(hidden("watch"));
    EXPECT_TRUE(waitFor([] { return !viewable(kWatchTitle); }, 10));
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}}));
    expectEvent(shown("watch"));
    EXPECT_TRUE(waitFor([] { return viewable(kWatchTitle); }, 10));
    // The page lived on: nothing was loaded again.
    EXPECT_EQ(player.sites().count("/browse"), 1);
}

TEST_F(PlayerProgramTest, AQueryReachesTheSearchPathWhole) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "Tom & Jerry"}}));
    expectEvent(shown("watch"));
    EXPECT_TRUE(
        waitFor([&] { return player.sites().count("/search?q=Tom%20%26%20Jerry") == 1; }, 20));
    ASSERT_TRUE(
        player.send({{"cmd", "show"}, {"kind", "watch"}, {"site", "YouTube"}, {"query", "c++"}}));
    expectEvent(shown("watch"));
    EXPECT_TRUE(
        waitFor([&] { return player.sites().count("/results?search_query=c%2B%2B") == 1; }, 20));
}

// The downloads land in folders of their own inside the program's private temporary folder.
void expectDownload(const Json& event, const fs::path& tempRoot, const std::string& name,
                    const std::string& bytes, const std::string& site) {
    ASSERT_EQ(event["event"], "download") << event;
    const fs::path path = event["path"].get<std::string>();
    EXPECT_EQ(event["name"], name);
    EXPECT_EQ(event["site"], site);
    EXPECT_EQ(path.filename(), name);
    EXPECT_TRUE(
        std::regex_match(path.parent_path().filename().string(),
                         std::regex("vx-player-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
    EXPECT_EQ(path.parent_path().parent_path().parent_path(), tempRoot);
    EXPECT_EQ(readWholeFile(path), bytes);
}

TEST_F(PlayerProgramTest, AnAttachmentAndADownloadLinkBecomeDownloadEvents) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "download"}}));
    expectEvent(shown("watch"));
    auto event = player.nextEvent(30);
    ASSERT_TRUE(event);
    expectDownload(*event, player.tempRoot(), "report.txt", "report bytes\n", "Netflix");

    ASSERT_TRUE(
        player.send({{"cmd", "show"}, {"kind", "watch"}, {"site", "YouTube"}, {"query", "link"}}));
    expectEvent(shown("watch"));
    event = player.nextEvent(30);
    ASSERT_TRUE(event);
    expectDownload(*event, player.tempRoot(), "plain.txt", "plain bytes\n", "YouTube");
}

// A name too long for the engine's own name of the file lands shortened, its extension kept.
TEST_F(PlayerProgramTest, ADownloadWithALongNameLandsUnderAShorterOne) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "longname"}}));
    expectEvent(shown("watch"));
    auto event = player.nextEvent(30);
    ASSERT_TRUE(event);
    expectDownload(*event, player.tempRoot(), std::string(240, 'n') + ".txt", "long name bytes\n",
                   "Netflix");
}

TEST_F(PlayerProgramTest, WindowOpenLoadsInTheSameView) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "open"}}));
    expectEvent(shown("watch"));
    EXPECT_TRUE(waitFor([&] { return player.sites().count("/opened") == 1; }, 20));
    EXPECT_FALSE(player.nextEvent(1));
}

TEST_F(PlayerProgramTest, PageFullScreenFromTheMainFrameFillsAndFromAChildFrameDoesNot) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "fschild"}}));
    expectEvent(shown("watch"));
    ASSERT_TRUE(waitFor([&] { return player.sites().count("/child") == 1; }, 20));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    expectNear(findXWindow(kWatchTitle)->rootFrame, onRoot({40, 60, 760, 479.5}));

    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "fs"}}));
    expectEvent(shown("watch"));
    // No host frame: the window fills the screen's visible frame.
    EXPECT_TRUE(waitForWidth(kWatchTitle, 1600, 20));
}

TEST_F(PlayerProgramTest, AGigabyteLineWithoutALineFeedIsDroppedInBoundedMemory) {
    startPlayer();
    const auto before = processMemoryBytes(player.pid(), "VmHWM");
    ASSERT_TRUE(before);
    // A line of 1 GiB that looks like the start of a command, in pieces as a pipe carries it.
    ASSERT_TRUE(player.write("{\"cmd\":\"show\",\"kind\":\"watch\",\"query\":\""));
    const std::string piece(1 << 20, 'a');
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(player.write(piece)) << "piece " << i;
    ASSERT_TRUE(player.write("\"}\n"));
    // Taken before the next command, whose window the engine draws with memory of its own: the
    // pipe holds little, so by now the program has read all but the last piece.
    const auto after = processMemoryBytes(player.pid(), "VmHWM");
    ASSERT_TRUE(after);
    const std::uint64_t grew = *after - *before;
    std::cout << "peak resident: " << (*before >> 20) << " MiB before, " << (*after >> 20)
              << " MiB after the line\n";
    // The line is dropped as it comes: its bytes are never held, only the limit's worth at most.
    EXPECT_LT(grew, 64u << 20) << "the peak grew by " << (grew >> 20) << " MiB";
    // The next line is a command of its own, and it is handled.
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "social"}}));
    expectEvent(shown("social"));
    // Only the second command was taken: the first would have shown the watch window.
    EXPECT_FALSE(player.nextEvent(1));
}

// A settings file holding a value nested a million levels deep is kept aside as it was, and the
// program starts on its defaults, takes its first command and ends as usual. (A command that
// shows a window would load the sites' real addresses on the defaults, so the one here is
// "active"; the unit tests show a window over such a file.)
TEST_F(PlayerProgramTest, ANestedSettingsFileIsKeptAsideAndTheProgramStartsOnItsDefaults) {
    const std::string damaged = R"({"vx.player.watch.site":)" + std::string(1'000'000, '[') +
                                std::string(1'000'000, ']') + "}";
    ASSERT_TRUE(player.startOverSettingsText(damaged));
    ASSERT_EQ(player.nextEvent(), (Json{{"event", "ready"}}));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(player.settingsFile().parent_path())) {
        kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    const std::string name = kept[0].filename().string();
    EXPECT_TRUE(name.starts_with("vx-player.json.") && name.ends_with(".damaged")) << name;
    EXPECT_EQ(readWholeFile(kept[0]), damaged);

    ASSERT_TRUE(player.send({{"cmd", "active"}, {"on", true}}));
    EXPECT_FALSE(player.nextEvent(1));
    player.closeInput();
    const auto status = player.waitForEnd(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(PlayerProgramTest, EndOfInputEndsTheProgramPromptlyWithItsWindowsShown) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}}));
    expectEvent(shown("watch"));
    // A last command without its line feed is never handled.
    ASSERT_TRUE(player.write("{\"cmd\":\"show\",\"kind\":\"social\"}"));
    const auto closed = std::chrono::steady_clock::now();
    player.closeInput();
    const auto status = player.waitForEnd(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));
    EXPECT_FALSE(player.nextEvent(0.5));
}

}  // namespace
}  // namespace vx::e2e

namespace vx::e2e {
namespace {

// Under a window manager: openbox reads the windows' hints and keeps the floating ones above.
class PlayerUnderWindowManagerTest : public PlayerProgramTest {
protected:
    void SetUp() override {
        if (!toolInstalled("openbox")) GTEST_SKIP() << "openbox is not installed";
        // A display of its own: a window manager on the shared one would manage the windows of
        // every other case running beside this one.
        ASSERT_NO_FATAL_FAILURE(startOwnDisplay());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string program = "openbox";
        std::string option = "--sm-disable";
        char* argv[] = {program.data(), option.data(), nullptr};
        ASSERT_EQ(posix_spawnp(&manager_, "openbox", &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(waitFor(
            [] {
                return runTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})
                           .value_or("")
                           .find("window id") != std::string::npos;
            },
            20));
    }
    void TearDown() override {
        for (pid_t child : {manager_, display_}) {
            if (child <= 0) continue;
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }

    // Starts an X server that picks a free display number and points this process (each case
    // runs in a process of its own) and what it starts at it.
    void startOwnDisplay() {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words{"Xvfb", "-displayfd",   "3",         "-screen",
                                       "0",    "1600x1000x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawnp(&display_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        ASSERT_EQ(spawned, 0);
        std::string number;
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n') number += c;
        close(ends[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("XAUTHORITY");
    }
    static std::string state(unsigned long window) {
        return runTool({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"}).value_or("");
    }

    pid_t manager_ = -1;
    pid_t display_ = -1;
};

TEST_F(PlayerUnderWindowManagerTest,
       WindowsFloatWithoutATaskbarEntryAndSinkWhenNeitherProgramIsActive) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}}));
    expectEvent(shown("watch"));
    ASSERT_TRUE(waitFor([] { return viewable(kWatchTitle); }, 10));
    const unsigned long window = findXWindow(kWatchTitle)->id;
    EXPECT_TRUE(
        waitFor([&] { return state(window).find("_NET_WM_STATE_ABOVE") != std::string::npos; }, 10))
        << state(window);
    EXPECT_NE(state(window).find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    EXPECT_NE(state(window).find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos);

    // VX Office is no longer active, but VX Player is: the window stays above.
    ASSERT_TRUE(player.send({{"cmd", "active"}, {"on", false}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(state(window).find("_NET_WM_STATE_ABOVE"), std::string::npos);

    // The user moves to a third program (here: away from every window): the windows sink.
    ASSERT_TRUE(runTool({"xdotool", "windowminimize", "--sync", std::to_string(window)}));
    EXPECT_TRUE(
        waitFor([&] { return state(window).find("_NET_WM_STATE_ABOVE") == std::string::npos; }, 10))
        << state(window);

    // VX Office active again: they float again.
    ASSERT_TRUE(player.send({{"cmd", "active"}, {"on", true}}));
    EXPECT_TRUE(
        waitFor([&] { return state(window).find("_NET_WM_STATE_ABOVE") != std::string::npos; }, 10))
        << state(window);
}

TEST_F(PlayerUnderWindowManagerTest, TheWatchWindowShowsItsSwitcherButtonsAndTheSite) {
    startPlayer();
    ASSERT_TRUE(player.send(
        {{"cmd", "show"}, {"kind", "watch"}, {"site", "YouTube"}, {"query", "Films & series"}}));
    expectEvent(shown("watch"));
    ASSERT_TRUE(waitFor(
        [&] { return player.sites().count("/results?search_query=Films%20%26%20series") == 1; },
        20));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const fs::path shot = outputDir() / "player-watch.png";
    fs::create_directories(shot.parent_path());
    ASSERT_TRUE(runTool({"import", "-window", "root", shot.string()}));
    EXPECT_TRUE(fs::file_size(shot) > 0);
}

}  // namespace
}  // namespace vx::e2e

namespace vx::e2e {
namespace {

TEST_F(PlayerProgramTest, ABrokenDownloadReportsNothing) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "broken"}}));
    expectEvent(shown("watch"));
    ASSERT_TRUE(waitFor([&] { return player.sites().count("/search?q=broken") == 1; }, 20));
    EXPECT_FALSE(player.nextEvent(4));
    // The program goes on: the next command is handled.
    ASSERT_TRUE(player.send({{"cmd", "hide"}, {"kind", "watch"}}));
    expectEvent(hidden("watch"));
}

TEST_F(PlayerProgramTest, AMailLinkGoesToTheDesktopsMailApplication) {
    // The program's desktop gets a mail application that only notes the addresses it is given.
    const fs::path handed = player.root() / "handed.txt";
    const fs::path recorder = player.root() / "record-address";
    ASSERT_TRUE(writeFileAtomically(
                    recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + handed.string() + "'\n")
                    .ok());
    fs::permissions(recorder, fs::perms::owner_all);
    fs::create_directories(player.root() / "data" / "applications");
    ASSERT_TRUE(writeFileAtomically(player.root() / "data" / "applications" / "vx-e2e-mail.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Mail recorder\n"
                                    "NoDisplay=true\nMimeType=x-scheme-handler/mailto;\nExec=" +
                                        recorder.string() + " %u\n")
                    .ok());
    ASSERT_TRUE(writeFileAtomically(player.root() / "config" / "mimeapps.list",
                                    "[Default Applications]\n"
                                    "x-scheme-handler/mailto=vx-e2e-mail.desktop\n")
                    .ok());
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "social"}, {"site", "Facebook"}}));
    expectEvent(shown("social"));
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "mail"}}));
    expectEvent(shown("watch"));
    EXPECT_TRUE(waitFor(
        [&] { return readWholeFile(handed).value_or("") == "mailto:team@example.org\n"; }, 20))
        << readWholeFile(handed).value_or("(nothing)");
}

TEST_F(PlayerProgramTest, TheSignInSheetTakesAUserNameAndPassword) {
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "auth"}}));
    expectEvent(shown("watch"));
    const std::string title = "Sign in to 127.0.0.1";
    ASSERT_TRUE(waitFor([&] { return viewable(title.c_str()); }, 20));
    const auto sheet = findXWindow(title);
    ASSERT_TRUE(runTool({"xdotool", "windowfocus", "--sync", std::to_string(sheet->id)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(runTool({"xdotool", "type", "--delay", "30", "user"}));
    ASSERT_TRUE(runTool({"xdotool", "key", "Tab"}));
    ASSERT_TRUE(runTool({"xdotool", "type", "--delay", "30", "secret"}));
    ASSERT_TRUE(runTool({"xdotool", "key", "Return"}));
    EXPECT_TRUE(waitFor([&] { return player.sites().count("signed in") == 1; }, 20));
    EXPECT_TRUE(waitFor([&] { return !findXWindow(title); }, 10));
}

}  // namespace
}  // namespace vx::e2e

namespace vx::e2e {
namespace {

// A site's page that goes to a data or blob address: the page loads in the view.
class PlayerAddressTest : public PlayerProgramTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayerAddressTest, LoadsInTheView) {
    const std::string scheme = GetParam();
    startPlayer();
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", scheme}}));
    expectEvent(shown("watch"));
    EXPECT_TRUE(waitFor([&] { return player.sites().count("/report?" + scheme) == 1; }, 20))
        << "the " << scheme << " address did not load";
    // The window with the page the address showed.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const fs::path shot = outputDir() / ("player-" + scheme + "-address.png");
    fs::create_directories(shot.parent_path());
    EXPECT_TRUE(runTool({"import", "-window", "root", shot.string()}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, PlayerAddressTest, ::testing::Values("data", "blob"),
                         [](const auto& info) { return std::string(info.param); });

// The files named `name` in the program's temporary folder.
std::vector<fs::path> filesNamed(const fs::path& tempRoot, const std::string& name) {
    std::vector<fs::path> found;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(tempRoot, error);
         entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (error) break;
        if (entry->path().filename() == name) found.push_back(entry->path());
    }
    return found;
}

// A download whose server goes away before the announced length has arrived, from a server of
// either HTTP version.
class PlayerCutDownloadTest : public PlayerProgramTest,
                              public ::testing::WithParamInterface<LoopbackServer::Http> {};

TEST_P(PlayerCutDownloadTest, ReportsNothingAndLeavesNoPart) {
    // The search answers "cut" with an attachment that stops early (its connection held open
    // until the test lets it go), "whole" with one that arrives whole.
    LoopbackServer site(
        [&site](SoupServerMessage* message, const std::string&, GHashTable* query) {
            const char* text =
                query ? static_cast<const char*>(g_hash_table_lookup(query, "q")) : nullptr;
            const std::string asked = text ? text : "";
            if (asked == "cut") {
                site.cutShort(message, "application/octet-stream",
                              {"Content-Disposition: attachment; filename=\"cut.bin\""},
                              std::string(4000, 'x'), 100000,
                              LoopbackServer::Framing::contentLength, true);
            } else if (asked == "whole") {
                LoopbackServer::header(message, "Content-Disposition",
                                       "attachment; filename=\"whole.bin\"");
                LoopbackServer::answer(message, 200, "application/octet-stream", "whole bytes");
            } else {
                LoopbackServer::answer(message, 200, "text/html", "<title>Site</title>");
            }
        },
        LoopbackServer::Where::ownThread, 0, GetParam());
    startPlayer({{"vx.player.watch.origin.Netflix", site.origin()}});
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "cut"}}));
    expectEvent(shown("watch"));
    // The engine writes what came; then the server goes.
    ASSERT_TRUE(waitFor([&] { return !filesNamed(player.tempRoot(), "cut.bin").empty(); }, 20));
    site.closeHeld();
    EXPECT_TRUE(waitFor([&] { return filesNamed(player.tempRoot(), "cut.bin").empty(); }, 20))
        << "the part stayed";
    // A whole download after it: its event is the next one.
    ASSERT_TRUE(player.send({{"cmd", "show"}, {"kind", "watch"}, {"query", "whole"}}));
    expectEvent(shown("watch"));
    auto event = player.nextEvent(30);
    ASSERT_TRUE(event);
    expectDownload(*event, player.tempRoot(), "whole.bin", "whole bytes", "Netflix");
}

INSTANTIATE_TEST_SUITE_P(Servers, PlayerCutDownloadTest,
                         ::testing::Values(LoopbackServer::Http::v1_0, LoopbackServer::Http::v1_1),
                         [](const auto& info) {
                             return info.param == LoopbackServer::Http::v1_0 ? "Http10" : "Http11";
                         });

}  // namespace
}  // namespace vx::e2e
