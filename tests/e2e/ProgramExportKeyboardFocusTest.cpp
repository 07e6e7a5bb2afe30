// Files a page of the real program hands to the user, through the desktop's own choosers driven
// by the keyboard as a person would: shared with an application registered for their type, or
// saved where the user types.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "KvRecords.h"
#include "PlatformFixture.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "content/MimeTypes.h"
#include "core/FileDescriptor.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

extern char** environ;

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;
// The type the desktop takes a document file for.
const std::string kDocxType(mimeType("docx"));

// Runs a tool from its argument vector and gives its exit status (-1 when it did not start).
int runTool(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgramExportKeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const char* tool : {"xdotool", "import"}) {
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        fs::copy_file(sandbox.www() / "desktop" / "export.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
        places = makePrivateTempDir("vx-e2e-export-");
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
        std::error_code ignored;
        if (!places.empty()) fs::remove_all(places, ignored);
    }

    // Starts the program with a page that makes `calls` ({op, name, text}) at once.
    void startWith(const Json& calls) {
        ASSERT_TRUE(records.put("plan", Json{{"calls", calls}}));
        ASSERT_TRUE(sandbox.start());
        ASSERT_TRUE(records.waitFor("asked", kPageTimeoutSeconds))
            << "the page never made its calls; its error: "
            << records.get("exportError").value_or(Json()).dump();
    }
    // The page's answers, once there are `count`.
    Json answers(std::size_t count) {
        auto seen = records.waitFor("answers", kPageTimeoutSeconds,
                                    [count](const Json& list) { return list.size() >= count; });
        EXPECT_TRUE(seen) << "the page got no answer";
        return seen.value_or(Json::array());
    }

    // A download kept before the program starts: its file among the kept downloads and its
    // record in the Files app's store, as the program keeps them.
    void keepDownload(const std::string& id, const std::string& name, const std::string& bytes) {
        const fs::path files = sandbox.storeRoot() / "files";
        fs::create_directories(files / "downloads");
        fs::create_directories(files / "docs");
        const std::string ext = fs::path(name).extension().string().substr(1);
        ASSERT_TRUE(writeFileAtomically(files / "downloads" / (id + "." + ext), bytes).ok());
        const Json record{
            {"id", id},    {"kind", "download"},   {"name", name},
            {"ext", ext},  {"size", bytes.size()}, {"source", "https://example.test/"},
            {"created", 0}};
        ASSERT_TRUE(writeFileAtomically(files / "docs" / (id + ".json"), record.dump()).ok());
    }
    static Json downloadAct(const std::string& act, const std::string& id) {
        return Json{{"body", {{"op", "files"}, {"act", act}, {"id", id}}}};
    }

    // Keys typed where the display's focus is, as a person would.
    static void press(const std::string& keys) {
        ASSERT_EQ(runTool({"xdotool", "key", "--clearmodifiers", keys}), 0) << keys;
    }
    static void type(const std::string& text) {
        ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", text}), 0) << text;
    }
    // Waits for the chooser window titled `title` and gives it the keyboard.
    void focusWindowTitled(const std::string& title) {
        ASSERT_TRUE(focusShownWindowTitled(sandbox.pid(), title, 30)) << "no window titled " << title;
    }
    // What the screen shows now, kept with the test's output.
    static void screenshot(const std::string& name) {
        fs::create_directories(outputDir());
        EXPECT_EQ(runTool({"import", "-window", "root", (outputDir() / name).string()}), 0);
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    fs::path places;
};

// --- Share --------------------------------------------------------------------------------------

class ProgramShareKeyboardFocusTest : public ProgramExportKeyboardFocusTest {
protected:
    void SetUp() override {
        ProgramExportKeyboardFocusTest::SetUp();
        if (IsSkipped()) return;
        received = places / "received.docx";
        // An application of the sandbox's own for documents: a copy of cp that copies what it is
        // given where the test looks.
        receiver = places / "vx-test-receiver";
        fs::copy_file("/bin/cp", receiver);
        fs::permissions(receiver, fs::perms::owner_all);
        const fs::path applications = sandbox.dataHome() / "applications";
        fs::create_directories(applications);
        std::ofstream(applications / "vx-test-receiver.desktop")
            << "[Desktop Entry]\nType=Application\nName=VX Test Receiver\n"
            << "Exec=" << receiver.string() << " %f " << received.string() << "\n"
            << "MimeType=" << kDocxType << ";\n";
        // The index the desktop looks applications up by, as the desktop's own tools write it.
        std::ofstream(applications / "mimeinfo.cache")
            << "[MIME Cache]\n"
            << kDocxType << "=vx-test-receiver.desktop;\n";
    }

    fs::path receiver;
    fs::path received;
};

TEST_F(ProgramShareKeyboardFocusTest, TheChosenApplicationGetsTheFile) {
    const std::string text = "The quarter's plan, shared.";
    ASSERT_NO_FATAL_FAILURE(
        startWith(Json::array({{{"op", "share"}, {"name", "Plan.docx"}, {"text", text}}})));
    waitUntil([] { return false; }, 2);
    screenshot("program-share-sheet.png");

    // The one application for the type comes chosen.
    ASSERT_NO_FATAL_FAILURE(press("Return"));

    const Json got = answers(1);
    EXPECT_EQ(got, Json::array({{{"index", 0}, {"value", "shared"}}}));
    EXPECT_TRUE(waitUntil([&] { return readWholeFile(received) == text; }, 30))
        << "the application never got the file";
}

TEST_F(ProgramShareKeyboardFocusTest, AKeptDownloadGoesToTheChosenApplication) {
    ASSERT_NO_FATAL_FAILURE(keepDownload("dlshared100", "Plan.docx", "A kept plan."));
    ASSERT_NO_FATAL_FAILURE(startWith(Json::array({downloadAct("shareDownload", "dlshared100")})));
    waitUntil([] { return false; }, 2);

    ASSERT_NO_FATAL_FAILURE(press("Return"));

    EXPECT_EQ(answers(1), Json::array({{{"index", 0}, {"value", "shared"}}}));
    EXPECT_TRUE(waitUntil([&] { return readWholeFile(received) == "A kept plan."; }, 30))
        << "the application never got the file";
    EXPECT_EQ(readWholeFile(sandbox.storeRoot() / "files" / "downloads" / "dlshared100.docx"),
              "A kept plan.")
        << "the kept file stays";
}

TEST_F(ProgramShareKeyboardFocusTest, EscapeDismissesTheSheet) {
    ASSERT_NO_FATAL_FAILURE(
        startWith(Json::array({{{"op", "share"}, {"name", "Plan.docx"}, {"text", "not shared"}}})));
    waitUntil([] { return false; }, 2);

    ASSERT_NO_FATAL_FAILURE(press("Escape"));

    EXPECT_EQ(answers(1), Json::array({{{"index", 0}, {"value", "cancelled"}}}));
    EXPECT_FALSE(fs::exists(received));
}

// A window that goes while its sheet or chooser is up takes them along: the program ends as
// usual, with no complaint from the toolkit. (A modal chooser keeps the desktop from closing its
// window; quitting the program closes it.)
TEST_F(ProgramShareKeyboardFocusTest, AWindowThatGoesTakesItsSheetOrChooserAlong) {
    const struct {
        const char* op;
        bool closedByTheDesktop;  // else the program is asked to quit
    } cases[] = {{"share", true}, {"share", false}, {"save", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.closedByTheDesktop ? ", window closed" : ", quit"));
        ProgramSandbox program;
        fs::copy_file(program.www() / "desktop" / "export.html",
                      program.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(program.restoreWindowOn("doc/index.html"));
        const KvRecords kv(program.storeRoot());
        ASSERT_TRUE(kv.put("plan", Json{{"calls", Json::array({{{"op", c.op}, {"text", "x"}}})}}));
        const auto display = holdDisplay();
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(kv.waitFor("asked", kPageTimeoutSeconds));
        waitUntil([] { return false; }, 2);
        const auto windows = pageWindowsOf(program.pid());
        ASSERT_EQ(windows.size(), 1u);

        std::optional<int> status;
        if (c.closedByTheDesktop) {
            ASSERT_TRUE(closeAsTheDesktopDoes(windows.front()));
            status = program.waitForEnd(kPageTimeoutSeconds);
        } else {
            status = program.stopWith(SIGTERM, kPageTimeoutSeconds);
        }

        ASSERT_TRUE(status) << "the program never ended";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_EQ(program.output().find("CRITICAL"), std::string::npos) << program.output();
        EXPECT_EQ(program.output().find("Finalizing"), std::string::npos) << program.output();
    }
}

// --- Save ---------------------------------------------------------------------------------------

class ProgramSaveChooserKeyboardFocusTest : public ProgramExportKeyboardFocusTest {
protected:
    void TearDown() override {
        if (!locked.empty()) setImmutable(locked, false);
        ProgramExportKeyboardFocusTest::TearDown();
    }

    // Types `path` into the save chooser, over the name it suggests, and accepts it.
    void saveAs(const fs::path& path) {
        ASSERT_NO_FATAL_FAILURE(focusWindowTitled("Save"));
        ASSERT_NO_FATAL_FAILURE(press("ctrl+a"));
        ASSERT_NO_FATAL_FAILURE(type(path.string()));
        ASSERT_NO_FATAL_FAILURE(press("Return"));
    }

    // A folder nothing can be written into, root included: read-only and, where the file system
    // allows, immutable. False when writes still go through.
    bool lockFolder(const fs::path& folder) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (::geteuid() == 0) setImmutable(folder, true);
        locked = folder;
        const FileDescriptor probe =
            FileDescriptor::open(folder / "probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (probe.valid()) ::unlink((folder / "probe").c_str());
        return !probe.valid();
    }
    static void setImmutable(const fs::path& folder, bool on) {
        const FileDescriptor handle = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (!handle.valid() || ::ioctl(handle.get(), FS_IOC_GETFLAGS, &flags) != 0) return;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ::ioctl(handle.get(), FS_IOC_SETFLAGS, &flags);
    }

    fs::path locked;
};

TEST_F(ProgramSaveChooserKeyboardFocusTest, TheTypedPlaceGetsTheBytes) {
    const std::string text = "Café plan ✓ for the quarter.";
    ASSERT_NO_FATAL_FAILURE(
        startWith(Json::array({{{"op", "save"}, {"name", "Plan.docx"}, {"text", text}}})));
    ASSERT_NO_FATAL_FAILURE(focusWindowTitled("Save"));
    waitUntil([] { return false; }, 3);
    screenshot("program-save-chooser.png");
    const fs::path place = places / "Quarter plan.docx";

    ASSERT_NO_FATAL_FAILURE(saveAs(place));

    EXPECT_EQ(answers(1), Json::array({{{"index", 0}, {"value", "saved"}}}));
    EXPECT_EQ(readWholeFile(place), text);
}

TEST_F(ProgramSaveChooserKeyboardFocusTest, AKeptDownloadIsSavedWhereTheUserTypes) {
    ASSERT_NO_FATAL_FAILURE(keepDownload("dlsaved200", "Plan.docx", "A kept plan to save."));
    ASSERT_NO_FATAL_FAILURE(startWith(Json::array(
        {downloadAct("saveDownload", "dlsaved200"), downloadAct("saveDownload", "dlnothing")})));
    // A download that is not there is refused before any chooser shows.
    EXPECT_EQ(answers(1), Json::array({{{"index", 1}, {"error", "The download is missing"}}}));
    const fs::path place = places / "Saved plan.docx";

    ASSERT_NO_FATAL_FAILURE(saveAs(place));

    EXPECT_EQ(answers(2), Json::array({{{"index", 1}, {"error", "The download is missing"}},
                                       {{"index", 0}, {"value", "saved"}}}));
    EXPECT_EQ(readWholeFile(place), "A kept plan to save.");
}

TEST_F(ProgramSaveChooserKeyboardFocusTest, EscapeAnswersTheEmptyText) {
    ASSERT_NO_FATAL_FAILURE(
        startWith(Json::array({{{"op", "save"}, {"name", "Plan.docx"}, {"text", "not saved"}}})));
    ASSERT_NO_FATAL_FAILURE(focusWindowTitled("Save"));

    ASSERT_NO_FATAL_FAILURE(press("Escape"));

    EXPECT_EQ(answers(1), Json::array({{{"index", 0}, {"value", ""}}}));
}

// The first save is answered as soon as the second chooser shows; only one chooser is left, and
// it gets the keys.
TEST_F(ProgramSaveChooserKeyboardFocusTest, ASecondSaveTakesOverTheFirst) {
    ASSERT_NO_FATAL_FAILURE(
        startWith(Json::array({{{"op", "save"}, {"name", "One.docx"}, {"text", "one"}},
                               {{"op", "save"}, {"name", "Two.docx"}, {"text", "two"}}})));
    EXPECT_EQ(answers(1), Json::array({{{"index", 0}, {"value", ""}}}));
    const fs::path place = places / "Two.docx";

    ASSERT_NO_FATAL_FAILURE(saveAs(place));

    EXPECT_EQ(answers(2),
              Json::array({{{"index", 0}, {"value", ""}}, {{"index", 1}, {"value", "saved"}}}));
    EXPECT_EQ(readWholeFile(place), "two");
}

// The first chooser, taken over while it still looks its folder up, goes without a word: no
// alert is left behind for the user to dismiss, only the second chooser shows.
TEST_F(ProgramSaveChooserKeyboardFocusTest, TheChooserASecondSaveTakesOverGoesWithoutAnAlert) {
    ASSERT_NO_FATAL_FAILURE(
        startWith(Json::array({{{"op", "save"}, {"name", "One.docx"}, {"text", "one"}},
                               {{"op", "save"}, {"name", "Two.docx"}, {"text", "two"}}})));
    EXPECT_EQ(answers(1), Json::array({{{"index", 0}, {"value", ""}}}));
    ASSERT_NO_FATAL_FAILURE(focusWindowTitled("Save"));
    // What the first chooser would leave has shown by then.
    waitUntil([] { return false; }, 3);
    screenshot("program-save-taken-over.png");

    std::vector<std::string> others;
    const auto pages = pageWindowsOf(sandbox.pid());
    for (const auto window : shownWindowsOf(sandbox.pid())) {
        if (std::find(pages.begin(), pages.end(), window) == pages.end()) {
            others.push_back(windowTitle(window).value_or("(no title)"));
        }
    }
    EXPECT_EQ(others, std::vector<std::string>{"Save"});

    ASSERT_NO_FATAL_FAILURE(press("Escape"));
    EXPECT_EQ(answers(2),
              Json::array({{{"index", 0}, {"value", ""}}, {{"index", 1}, {"value", ""}}}));
}

TEST_F(ProgramSaveChooserKeyboardFocusTest, AFolderThatTakesNoFileGivesTheReason) {
    if (!lockFolder(places / "locked")) GTEST_SKIP() << "this file system lets root write anywhere";
    ASSERT_NO_FATAL_FAILURE(startWith(
        Json::array({{{"op", "save"}, {"name", "Plan.docx"}, {"text", "nowhere to go"}}})));

    ASSERT_NO_FATAL_FAILURE(saveAs(locked / "Plan.docx"));

    const Json got = answers(1);
    ASSERT_EQ(got.size(), 1u) << got.dump();
    const std::string error = got[0].value("error", "");
    EXPECT_TRUE(error.starts_with("Could not save: ")) << got.dump();
    EXPECT_GT(error.size(), std::string("Could not save: ").size()) << got.dump();
    EXPECT_TRUE(fs::is_empty(locked));
}

}  // namespace
}  // namespace vx::e2e
