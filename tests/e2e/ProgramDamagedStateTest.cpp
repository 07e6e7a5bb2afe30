// The real program over state files it cannot read, a value nested a million levels deep among
// them: it starts on its defaults with the damaged file kept aside, and the samples the user
// deleted stay deleted. And what a killed instance's writes and copies left in the folders it
// keeps files in is gone after the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kStartTimeoutSeconds = 60;
constexpr std::size_t kDepth = 1'000'000;

// `kDepth` arrays, one inside the other.
std::string nestedArrays() {
    return std::string(kDepth, '[') + std::string(kDepth, ']');
}

// The files set aside from `file`: in its folder, its name followed by a time and ".damaged".
std::vector<fs::path> keptAside(const fs::path& file) {
    std::vector<fs::path> kept;
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(file.filename().string() + ".") && name.ends_with(".damaged")) {
            kept.push_back(it->path());
        }
    }
    return kept;
}

class ProgramDamagedStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        // Held across the instances a test starts one after the other.
        display = holdDisplay();
        ASSERT_TRUE(display) << "cannot open the display";
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    // Starts an instance and waits until a page window shows.
    void startAndWaitForAWindow() {
        ASSERT_TRUE(sandbox.start());
        const pid_t pid = sandbox.pid();
        ASSERT_TRUE(waitUntil([&] { return !pageWindowsOf(pid).empty() || !sandbox.running(); },
                              kStartTimeoutSeconds));
        ASSERT_TRUE(sandbox.running()) << "the program ended at its start";
        ASSERT_FALSE(pageWindowsOf(pid).empty()) << "no window came up";
    }

    fs::path settingsFile() const { return sandbox.configHome() / "vxoffice" / "settings.json"; }

    bool settingsHoldTheSamplesMark() const {
        const auto settings = parseJson(readWholeFile(settingsFile()).value_or(""));
        return settings && boolMember(*settings, "vx.samples.v1");
    }

    ProgramSandbox sandbox;
    std::shared_ptr<void> display;
};

// The window state held a page's user info nested a million levels deep: the program crashed at
// every start before a window showed. Now it opens its start page, and the file is kept aside.
TEST_F(ProgramDamagedStateTest, NestedScenesStartOnTheStartPageWithTheFileKeptAside) {
    const fs::path scenes = sandbox.stateDir() / "scenes.json";
    const std::string damaged =
        R"({"scenes":[{"role":"window","activity":{"type":"com.corbanix.vxoffice.window",)"
        R"("userInfo":{"path":"doc/index.html","deep":)" +
        nestedArrays() + "}}}]}";
    fs::create_directories(scenes.parent_path());
    ASSERT_TRUE(writeFileAtomically(scenes, damaged, 0600).ok());

    startAndWaitForAWindow();
    const auto windows = pageWindowsOf(sandbox.pid());
    ASSERT_EQ(windows.size(), 1u);
    // The start page, not the document page the damaged state named.
    EXPECT_TRUE(
        waitUntil([&] { return windowTitle(windows[0]) == "VX Office"; }, kStartTimeoutSeconds))
        << windowTitle(windows[0]).value_or("(no title)");
    const auto kept = keptAside(scenes);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readWholeFile(kept[0]), damaged);
    // The page has loaded once the samples are in; a moment more for it to be drawn.
    EXPECT_TRUE(waitUntil([&] { return settingsHoldTheSamplesMark(); }, kStartTimeoutSeconds));
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_TRUE(sandbox.screenshot("damaged-scenes-start-page.png"));
    EXPECT_TRUE(sandbox.running());
}

// The settings lost the samples' mark and held a value nested a million levels deep: the program
// crashed at the first settings write, the samples' mark being set at the start, and would have
// brought back the sample the user deleted. Now it starts, keeps the file aside, and takes the
// mark back from the store.
TEST_F(ProgramDamagedStateTest, NestedSettingsStartOnDefaultsAndDeletedSamplesStayDeleted) {
    startAndWaitForAWindow();
    const fs::path docs = sandbox.storeRoot() / "doc" / "docs";
    ASSERT_TRUE(waitUntil([&] { return settingsHoldTheSamplesMark(); }, kStartTimeoutSeconds));
    ASSERT_TRUE(fs::exists(docs / "sample-welcome.json"));
    sandbox.killWith(SIGKILL);
    // The user deleted the sample.
    fs::remove(docs / "sample-welcome.json");
    const std::string damaged = R"({"vx.browser.tabs":)" + nestedArrays() + "}";
    ASSERT_TRUE(writeFileAtomically(settingsFile(), damaged, 0600).ok());

    startAndWaitForAWindow();
    // Written anew, the mark taken back from the store.
    EXPECT_TRUE(waitUntil([&] { return settingsHoldTheSamplesMark(); }, kStartTimeoutSeconds));
    const auto kept = keptAside(settingsFile());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readWholeFile(kept[0]), damaged);
    EXPECT_FALSE(fs::exists(docs / "sample-welcome.json"));
    EXPECT_TRUE(sandbox.running());
}

// What an instance killed in the middle of keeping a download, importing a video, cutting a clip
// or writing a record leaves: hidden temporary files under the names those writes use. The next
// start removes those old enough from every folder, and leaves a fresh one (as another running
// instance's write would be) alone.
TEST_F(ProgramDamagedStateTest, LeftoversOfKilledCopiesAreGoneAfterTheNextStart) {
    struct LeftoverRow {
        const char* what;
        fs::path folder;  // under the store root
        const char* name;
    };
    const std::vector<LeftoverRow> rows = {
        {"keep of a download", "files/downloads", ".vxtmp-0123456789abcdef"},
        {"import of a video", "video/files", ".vxtmp-0123456789abcdef"},
        {"import of a video, copied", "video/files", ".vxtmp-video-0123456789ab.mp4"},
        {"cut of a clip", "video/files", ".vxtmp-video-ba9876543210.mp4"},
        {"source of a sheet", "sheets/src", ".vxtmp-0123456789abcdef"},
        {"record of a document", "doc/docs", ".vxtmp-0123456789abcdef"},
        {"shared record", "kv", ".vxtmp-0123456789abcdef"},
    };
    const auto killedLongAgo = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    const std::string partOfACopy(4 * 1024 * 1024, 'v');
    for (const auto& row : rows) {
        const fs::path folder = sandbox.storeRoot() / row.folder;
        fs::create_directories(folder);
        ASSERT_TRUE(writeFileAtomically(folder / row.name, partOfACopy).ok());
        fs::last_write_time(folder / row.name, killedLongAgo);
    }
    const fs::path stillWriting = sandbox.storeRoot() / "video/files/.vxtmp-video-fresh0000000.mp4";
    ASSERT_TRUE(writeFileAtomically(stillWriting, partOfACopy).ok());

    startAndWaitForAWindow();
    const auto leftOver = [&](const LeftoverRow& row) {
        return fs::exists(sandbox.storeRoot() / row.folder / row.name);
    };
    waitUntil([&] { return std::none_of(rows.begin(), rows.end(), leftOver); },
              kStartTimeoutSeconds);
    for (const auto& row : rows) {
        EXPECT_FALSE(leftOver(row))
            << row.what << ": " << row.folder / row.name << " is still there";
    }
    EXPECT_TRUE(fs::exists(stillWriting));
}

}  // namespace
}  // namespace vx::e2e
