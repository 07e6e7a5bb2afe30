// The presenter in the real program: a page presents a deck through the "audience" op. On the
// test display (one monitor) the audience window opens there; on a desktop of two dummy outputs
// that the test starts itself, it goes full screen on the second output. The two-output case
// owns a display of its own and runs alone (see CMakeLists.txt).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "LoopbackReports.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "ToolRun.h"
#include "core/Json.h"
#include "core/PrivateTempDir.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kStepSeconds = 60;
// Beside this file.
const fs::path kXorgConfig =
    sourceDir() / "tests" / "e2e" / "presenter" / "xorg.conf";

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// An X server of dummy outputs on a free display number: the first output 1280×720, the second
// 1024×768 to its right. Ended when the value goes.
class TwoOutputDesktop {
public:
    static constexpr Rect kSecond{1280, 0, 1024, 768};

    TwoOutputDesktop() : folder_(makePrivateTempDir("vx-xorg-")) {
        for (int number = 90; number < 140 && pid_ < 0; ++number) {
            const auto lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (fs::exists(lock) || fs::exists(socket)) continue;
            display_ = ":" + std::to_string(number);
            pid_ = startServer();
            if (pid_ < 0) return;
            if (!waitUntil([&] { return fs::exists(socket); }, 20)) stop();
        }
        if (pid_ < 0) return;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ready_ = runTool({"xrandr", "--output", "DUMMY0", "--mode", "1280x720"}) &&
                 runTool({"xrandr", "--addmode", "DUMMY1", "1024x768"}) &&
                 runTool({"xrandr", "--output", "DUMMY1", "--mode", "1024x768", "--right-of",
                          "DUMMY0"}) &&
                 // A query probes the outputs again: only then is the second one "connected",
                 // and GDK leaves out monitors whose output is not.
                 runTool({"xrandr", "--query"});
    }
    ~TwoOutputDesktop() {
        stop();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The server itself rather than the wrapper on PATH, which lets only console users start it.
    static std::string serverProgram() {
        const fs::path server = "/usr/lib/xorg/Xorg";
        return fs::exists(server) ? server.string() : "Xorg";
    }
    static bool installed() { return fs::exists(serverProgram()) || toolInstalled("Xorg"); }

    bool ready() const { return ready_; }
    std::string log() const { return (folder_ / "xorg.log").string(); }

private:
    // Xorg run by a user takes its configuration by a path relative to where it starts.
    pid_t startServer() {
        const std::vector<std::string> words{serverProgram(),
                                             display_,
                                             "-config",
                                             kXorgConfig.filename().string(),
                                             "-noreset",
                                             "-nolisten",
                                             "tcp",
                                             "-logfile",
                                             log()};
        std::vector<char*> argv;
        for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, kXorgConfig.parent_path().c_str());
        const auto output = (folder_ / "output.txt").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    void stop() {
        if (pid_ < 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    fs::path folder_;
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The root-window position and size of a window.
std::optional<Rect> placeOf(unsigned long window) {
    Display* display = openTestDisplay();
    if (!display) return std::nullopt;
    XWindowAttributes attributes;
    ::Window child = 0;
    int x = 0, y = 0;
    std::optional<Rect> place;
    if (XGetWindowAttributes(display, window, &attributes) &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        place = Rect{x, y, attributes.width, attributes.height};
    }
    XCloseDisplay(display);
    return place;
}

// How many pixels of `area` are light, in its top 40 rows (where a menu bar would be) and below
// them (the state's text), and whether a point near its bottom-left corner is black.
struct AreaLook {
    int lightPixels = 0;
    int lightTopPixels = 0;
    bool blackCorner = false;
};
std::optional<AreaLook> lookAt(const Rect& area) {
    Display* display = openTestDisplay();
    if (!display) return std::nullopt;
    std::optional<AreaLook> look;
    const int top = 40;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                                  area.height, AllPlanes, ZPixmap)) {
        look = AreaLook{};
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                if (((XGetPixel(image, x, y) >> 8) & 0xff) > 120)
                    ++(y < top ? look->lightTopPixels : look->lightPixels);
            }
        }
        const int cornerRow = area.height > 2 * 100 ? area.height - 100 : area.height / 2;
        look->blackCorner = (XGetPixel(image, 4, cornerRow) & 0xffffff) == 0;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return look;
}

// The program with the presenting page as its window, and what the page reported.
class ProgramPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(reports_.port(), 0);
        reports_.servePages([this](const std::string&) { return go_ ? "go" : "wait"; });
    }

    void startProgram() {
        fs::copy_file(sandbox_->www() / "test" / "presenter.html",
                      sandbox_->www() / "slides" / "index.html",
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(sandbox_->restoreWindowOn("slides/index.html?report=" +
                                              std::to_string(reports_.port())));
        ASSERT_TRUE(sandbox_->start());
    }
    // The lines reported so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        for (const auto& body : reports_.bodies()) {
            std::size_t start = 0;
            for (auto end = body.find('\n');; end = body.find('\n', start)) {
                all.push_back(body.substr(start, end - start));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
        return all;
    }
    bool reported(const std::string& line) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    std::string said() const {
        std::string text;
        for (const auto& line : lines()) text += line + "\n";
        return text + sandbox_->output();
    }
    std::optional<unsigned long> audienceWindow() const {
        for (auto window : shownWindowsOf(sandbox_->pid())) {
            if (windowTitle(window) == "Audience") return window;
        }
        return std::nullopt;
    }

    void present(bool secondMonitor);

    LoopbackReports reports_;
    std::atomic<bool> go_{false};
    std::optional<ProgramSandbox> sandbox_{std::in_place};
};

// What the page reports of one presentation, in order, besides "changed" lines: with a second
// monitor or without.
std::vector<std::string> expectedSteps(bool secondMonitor) {
    const std::string idle = secondMonitor ? R"(status {"canPresent":true,"connected":false})"
                                           : R"(status {"canPresent":false,"connected":false})";
    return {idle, "refused error No presentation",
            secondMonitor ? R"(start "ok")" : R"(start "none")",
            // The deck route gives the text exactly as the page sent it.
            "deck " + compactJson("{ \"title\": \"Caf\xC3\xA9 \xE2\x82\xAC\",\n \"slides\": [] }"),
            R"(show "ok")", R"(status {"canPresent":true,"connected":true})", R"(stop "ok")",
            R"(deck "null")", idle};
}

// Runs the presentation until the audience shows the state, checks the window, then stops.
void ProgramPresenterTest::present(bool secondMonitor) {
    startProgram();
    ASSERT_TRUE(waitUntil(
        [&] { return reported(R"(status {"canPresent":true,"connected":true})"); }, kStepSeconds))
        << said();
    ASSERT_TRUE(waitUntil([&] { return audienceWindow().has_value(); }, kStepSeconds)) << said();
    const auto window = *audienceWindow();
    if (secondMonitor) {
        std::optional<Rect> place;
        ASSERT_TRUE(waitUntil(
            [&] {
                place = placeOf(window);
                return place && place->x == TwoOutputDesktop::kSecond.x &&
                       place->width == TwoOutputDesktop::kSecond.width;
            },
            kStepSeconds))
            << "the audience window is at " << (place ? place->x : -1) << ","
            << (place ? place->y : -1) << " " << (place ? place->width : -1) << "x"
            << (place ? place->height : -1) << "\n"
            << said();
        EXPECT_EQ(place->y, TwoOutputDesktop::kSecond.y);
        // Without a window manager GTK keeps the height within the first monitor's.
        EXPECT_GE(place->height, 720);
    }
    // Black around the state's text, which the page draws in light grey across its middle; only
    // the page, no menu bar across the top. On one display the window is wherever GTK put it.
    std::optional<AreaLook> look;
    EXPECT_TRUE(waitUntil(
        [&] {
            auto place = secondMonitor ? std::optional(TwoOutputDesktop::kSecond) : placeOf(window);
            look = place ? lookAt(*place) : std::nullopt;
            return look && look->blackCorner && look->lightPixels > 0;
        },
        kStepSeconds))
        << "corner black: " << (look && look->blackCorner)
        << ", light pixels: " << (look ? look->lightPixels : -1);
    EXPECT_EQ(look ? look->lightTopPixels : -1, 0);
    fs::create_directories(outputDir());
    runTool({"import", "-window", "root",
             (outputDir() / (secondMonitor ? "presenter-two-outputs.png"
                                           : "presenter-one-display.png")).string()});
    go_ = true;
    ASSERT_TRUE(waitUntil([&] { return lines().size() >= expectedSteps(secondMonitor).size() + 2; },
                          kStepSeconds))
        << said();
    std::vector<std::string> steps;
    std::vector<std::string> changes;
    for (const auto& line : lines()) {
        (line.rfind("changed ", 0) == 0 ? changes : steps).push_back(line);
    }
    EXPECT_EQ(steps, expectedSteps(secondMonitor)) << said();
    EXPECT_EQ(changes, (std::vector<std::string>{"changed true", "changed false"}));
    // "stop" closes the audience window.
    EXPECT_TRUE(waitUntil([&] { return !audienceWindow().has_value(); }, kStepSeconds));
}

TEST_F(ProgramPresenterTest, OneDisplayOpensTheAudienceWindowThereAndAnswersNone) {
    present(false);
}

TEST_F(ProgramPresenterTest, TwoOutputsPutTheAudienceFullScreenOnTheSecond) {
    if (!TwoOutputDesktop::installed() || !toolInstalled("xrandr") || !toolInstalled("import")) {
        GTEST_SKIP() << "Xorg, xrandr or import is not installed";
    }
    TwoOutputDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "the dummy desktop did not start; see " << desktop.log();
    // From here on the program and the test's own X connections go to the new desktop.
    present(true);
    sandbox_.reset();
}

}  // namespace
}  // namespace vx::e2e
