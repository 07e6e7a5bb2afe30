// The real program, started twice over the same user folders: its windows come back, and menu
// commands reach the page. Menu actions are sent the way the desktop's own tools send them, over
// the application's actions on a private session bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/Json.h"
#include "core/PrivateTempDir.h"

// Last: its macros would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kStartTimeoutSeconds = 60;
constexpr const char* kBusName = "com.corbanix.vxoffice";
constexpr const char* kActionsPath = "/com/corbanix/vxoffice";

struct Child {
    pid_t pid = -1;
    int output = -1;  // read end of its standard output, when captured
};

// Starts a program from its argument vector with `environment`; its standard output goes to a
// pipe (captureOutput) or to `log`, its standard error to `log`.
Child spawnProgram(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const fs::path& log,
                   bool captureOutput) {
    Child child;
    int pipeEnds[2] = {-1, -1};
    if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0) return child;
    child.pid = spawnTool(arguments, environment, log, pipeEnds[1]);
    if (captureOutput) {
        close(pipeEnds[1]);
        child.output = pipeEnds[0];
    }
    return child;
}

// The exit status, or none when the child has not ended within `seconds`.
std::optional<int> waitForExit(pid_t pid, double seconds) {
    int status = 0;
    bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class AppWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const char* tool : {"dbus-daemon", "gdbus", "import"}) {
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        folder_ = makePrivateTempDir("vx-e2e-windows-");
        log_ = folder_ / "office.log";
        installProgram();
        environment_ = makeEnvironment();
        startSessionBus();
    }

    void TearDown() override {
        if (office_ > 0) {
            kill(office_, SIGKILL);
            waitForExit(office_, 10);
        }
        if (bus_ > 0) {
            kill(bus_, SIGTERM);
            waitForExit(bus_, 10);
        }
        if (HasFailure()) {
            if (auto log = readWholeFile(log_)) std::cerr << "--- program output\n" << *log;
        }
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    // The program as an installation lays it out, with the two test pages as the document and
    // spreadsheet apps' start pages.
    void installProgram() {
        auto bin = folder_ / "install" / "bin";
        auto www = folder_ / "install" / "share" / "vxoffice" / "www";
        fs::create_directories(bin);
        fs::create_directories(www.parent_path());
        fs::copy_file(officeProgram(), bin / "vxoffice");
        fs::copy(wwwRoot(), www, fs::copy_options::recursive);
        fs::copy_file(www / "app-windows" / "document.html", www / "doc" / "index.html",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(www / "app-windows" / "spreadsheet.html", www / "sheets" / "index.html",
                      fs::copy_options::overwrite_existing);
        office_path_ = bin / "vxoffice";
    }

    std::vector<std::string> makeEnvironment() const {
        std::map<std::string, std::string> values;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            auto equals = text.find('=');
            if (equals != std::string::npos)
                values[text.substr(0, equals)] = text.substr(equals + 1);
        }
        values["XDG_CONFIG_HOME"] = (folder_ / "config").string();
        values["XDG_DATA_HOME"] = (folder_ / "data").string();
        values["XDG_STATE_HOME"] = (folder_ / "state").string();
        values["XDG_CACHE_HOME"] = (folder_ / "cache").string();
        // Its private temporary folders, and what it tidies up at a start, stay in the test's.
        fs::create_directories(folder_ / "tmp");
        values["TMPDIR"] = (folder_ / "tmp").string();
        values.erase("DBUS_SESSION_BUS_ADDRESS");
        std::vector<std::string> environment;
        for (const auto& [name, value] : values) environment.push_back(name + "=" + value);
        return environment;
    }

    // A session bus of its own, so that parallel runs never meet.
    void startSessionBus() {
        auto daemon = spawnProgram({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                   environment_, log_, true);
        ASSERT_GT(daemon.pid, 0);
        bus_ = daemon.pid;
        std::string address;
        char c;
        while (read(daemon.output, &c, 1) == 1 && c != '\n') address += c;
        close(daemon.output);
        ASSERT_FALSE(address.empty());
        environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    }

    void startOffice() {
        office_ = spawnProgram({office_path_.string()}, environment_, log_, false).pid;
        ASSERT_GT(office_, 0);
    }

    // Ends the program through its menu's Quit and returns its exit status.
    std::optional<int> quitOffice() {
        EXPECT_TRUE(activateAction("menuQuit"));
        auto status = waitForExit(office_, 30);
        if (status) office_ = -1;
        return status;
    }

    // Chooses a menu command by its action, as the desktop's tools do; retried until the
    // program has claimed its name on the bus.
    bool activateAction(const std::string& action) {
        return waitUntil(
            [&] {
                auto gdbus = spawnProgram(
                    {"gdbus", "call", "--session", "--dest", kBusName, "--object-path",
                     kActionsPath, "--method", "org.gtk.Actions.Activate", action, "[]", "{}"},
                    environment_, log_, false);
                return gdbus.pid > 0 && waitForExit(gdbus.pid, 10) == 0;
            },
            kStartTimeoutSeconds);
    }

    // What the previous run left: windows to reconnect and records in the shared store.
    void seedWindow(const std::string& path) {
        fs::create_directories(folder_ / "state" / "vxoffice");
        Json scenes = Json::array({Json{{"role", "application"},
                                        {"activity", Json{{"type", "com.corbanix.vxoffice.window"},
                                                          {"userInfo", Json{{"path", path}}}}}}});
        ASSERT_TRUE(writeFileAtomically(folder_ / "state" / "vxoffice" / "scenes.json",
                                        compactJson(Json{{"scenes", scenes}}))
                        .ok());
    }
    void seedKv(const std::string& key, const Json& value) {
        fs::create_directories(kvFile(key).parent_path());
        ASSERT_TRUE(writeFileAtomically(kvFile(key), compactJson(value)).ok());
    }

    fs::path kvFile(const std::string& key) const {
        return folder_ / "data" / "VXOffice" / "kv" / (key + ".json");
    }
    std::optional<Json> kv(const std::string& key) const {
        auto text = readWholeFile(kvFile(key));
        return text ? parseJson(*text) : std::nullopt;
    }
    bool waitForKv(const std::string& key) const {
        return waitUntil([&] { return kv(key).has_value(); }, kStartTimeoutSeconds);
    }

    // The page paths of the windows saved for the next start.
    std::vector<std::string> savedPaths() const {
        std::vector<std::string> paths;
        auto text = readWholeFile(folder_ / "state" / "vxoffice" / "scenes.json");
        auto state = text ? parseJson(*text) : std::nullopt;
        if (!state || !state->contains("scenes")) return paths;
        for (const auto& scene : (*state)["scenes"]) {
            paths.push_back(scene["activity"]["userInfo"].value("path", ""));
        }
        return paths;
    }

    // The program's page windows on the screen, bottom first.
    std::vector<::Window> officeWindows() const { return pageWindowsOf(office_); }

    void raise(::Window window) {
        Display* display = openTestDisplay();
        ASSERT_NE(display, nullptr);
        XRaiseWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
    }

    // Moves a window aside, shrinks it and brings it to the top, as the user would, so that both
    // windows show.
    void moveAside(::Window window) {
        Display* display = openTestDisplay();
        ASSERT_NE(display, nullptr);
        XMoveResizeWindow(display, window, 560, 300, 960, 640);
        XRaiseWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
    }

    // The whole screen, or one window, as a PNG under the build tree. Other tests may show
    // windows on the same display: ours are raised first.
    void screenshot(const std::string& name, std::optional<::Window> window = std::nullopt) {
        // A few frames for what was moved or raised to be drawn again.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        fs::create_directories(outputDir());
        auto png = outputDir() / name;
        fs::remove(png);
        std::string which = "root";
        if (window) {
            std::ostringstream id;
            id << "0x" << std::hex << *window;
            which = id.str();
        }
        auto child =
            spawnProgram({"import", "-window", which, png.string()}, environment_, log_, false);
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(waitForExit(child.pid, 30), 0);
        auto bytes = readWholeFile(png);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }

    fs::path folder_;
    fs::path log_;
    fs::path office_path_;
    std::vector<std::string> environment_;
    pid_t bus_ = -1;
    pid_t office_ = -1;
};

TEST_F(AppWindowsTest, ASecondWindowComesBackAfterARestart) {
    // First run: the document window asks for a spreadsheet window.
    seedWindow("doc/index.html");
    startOffice();
    ASSERT_TRUE(waitForKv("documentReady"));
    ASSERT_TRUE(waitForKv("spreadsheetReady"));
    ASSERT_TRUE(waitUntil([&] { return officeWindows().size() == 2; }, 10));
    raise(officeWindows().front());
    moveAside(officeWindows().back());
    screenshot("app-two-windows.png");
    ASSERT_EQ(quitOffice(), 0);
    EXPECT_EQ(savedPaths(), (std::vector<std::string>{"doc/index.html", "sheets/index.html"}));
    // The quit took the private temporary folder with it.
    EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));

    // Second run: both windows come back on their pages, and no third one is asked for.
    fs::remove(kvFile("documentReady"));
    fs::remove(kvFile("spreadsheetReady"));
    startOffice();
    ASSERT_TRUE(waitForKv("documentReady"));
    ASSERT_TRUE(waitForKv("spreadsheetReady"));
    EXPECT_EQ(kv("spreadsheetReady"), Json("vxoffice://app/sheets/index.html"));
    EXPECT_TRUE(waitUntil([&] { return officeWindows().size() == 2; }, 10));
    raise(officeWindows().front());
    moveAside(officeWindows().back());
    screenshot("app-restored-windows.png");

    // A termination from outside quits the same way.
    kill(office_, SIGTERM);
    EXPECT_EQ(waitForExit(office_, 30), 0);
    office_ = -1;
    EXPECT_EQ(savedPaths(), (std::vector<std::string>{"doc/index.html", "sheets/index.html"}));
}

TEST_F(AppWindowsTest, SaveFromTheMenuReachesThePage) {
    seedWindow("doc/index.html");
    seedKv("secondWindow", "not wanted here");
    startOffice();
    ASSERT_TRUE(waitForKv("documentReady"));

    ASSERT_TRUE(activateAction("menuSave"));
    ASSERT_TRUE(waitForKv("command"));
    EXPECT_EQ(kv("command"), Json("save"));

    ASSERT_TRUE(activateAction("menuPrint"));
    EXPECT_TRUE(waitUntil([&] { return kv("command") == Json("print"); }, 30));
    raise(officeWindows().front());
    screenshot("app-menu-command.png", officeWindows().front());
    EXPECT_EQ(quitOffice(), 0);
}

TEST_F(AppWindowsTest, AClosingWindowLetsItsPageKeepItsWorkFirst) {
    seedWindow("doc/index.html");
    seedKv("secondWindow", "not wanted here");
    startOffice();
    ASSERT_TRUE(waitForKv("documentReady"));
    ASSERT_TRUE(waitUntil([&] { return officeWindows().size() == 1; }, 10));

    ASSERT_TRUE(closeAsTheDesktopDoes(officeWindows().front()));

    // The last window gone, the program ends; the page had its say before.
    EXPECT_EQ(waitForExit(office_, 30), 0);
    office_ = -1;
    EXPECT_EQ(kv("keptSafe"), Json("Ready"));
    EXPECT_EQ(savedPaths(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vx::e2e
