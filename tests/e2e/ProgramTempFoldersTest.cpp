// The real program's private temporary folder, which holds copies of the documents it opened:
// gone after every normal end, left by a killed instance only until the next start, never taken
// from an instance still running. And what it keeps for the user is for the user only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <set>

#include "KvRecords.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kStartTimeoutSeconds = 60;
constexpr double kEndTimeoutSeconds = 30;
constexpr const char* kPrefix = "vxoffice-";
const std::string kDocument = "PK\x03\x04 a plan";

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

class ProgramTempFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        display = holdDisplay();
        ASSERT_TRUE(display) << "cannot open the display";
        // The document app's start page fetches the opened files and says so in the store.
        fs::copy_file(sandbox.www() / "desktop" / "opened-files.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        documents = makePrivateTempDir("vx-e2e-tempdirs-");
        ASSERT_TRUE(writeFileAtomically(documents / "plan.docx", kDocument).ok());
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
        std::error_code ignored;
        if (!documents.empty()) fs::remove_all(documents, ignored);
    }

    // The private folders in the sandbox's temporary root.
    std::set<fs::path> privateFolders() const {
        std::set<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(sandbox.tempRoot())) {
            if (entry.path().filename().string().rfind(kPrefix, 0) == 0) {
                folders.insert(entry.path());
            }
        }
        return folders;
    }

    // Starts an instance and waits until its window shows; its private folder, the one that was
    // not there before.
    fs::path startInstance(const std::vector<std::string>& arguments = {}) {
        const auto before = privateFolders();
        EXPECT_TRUE(sandbox.start(arguments));
        const pid_t pid = sandbox.pid();
        EXPECT_TRUE(waitUntil([&] { return !pageWindowsOf(pid).empty(); }, kStartTimeoutSeconds))
            << "no window came up";
        for (const auto& folder : privateFolders()) {
            if (!before.count(folder)) return folder;
        }
        ADD_FAILURE() << "the instance made no private folder";
        return {};
    }

    // Starts an instance with the document and waits until its page has fetched the copy.
    fs::path startWithTheDocument() {
        const fs::path folder = startInstance({(documents / "plan.docx").string()});
        EXPECT_TRUE(records.waitFor("openedFiles", kStartTimeoutSeconds, [](const Json& seen) {
            return seen.is_object();
        })) << "the page never said";
        EXPECT_EQ(readWholeFile(folder / "incoming" / "1_plan.docx"), kDocument);
        return folder;
    }

    std::shared_ptr<void> display;
    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    fs::path documents;
};

// The ways a user or the session ends the program normally.
enum class Ending { terminate, interrupt, lastWindowClosed };

struct EndingCase {
    const char* name;
    Ending ending;
};

class ProgramNormalEnd : public ProgramTempFoldersTest,
                         public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ProgramNormalEnd, LeavesNoPrivateFolderBehind) {
    const fs::path folder = startWithTheDocument();
    ASSERT_FALSE(folder.empty());

    std::optional<int> status;
    switch (GetParam().ending) {
        case Ending::terminate:
            status = sandbox.killWith(SIGTERM);
            break;
        case Ending::interrupt:
            status = sandbox.killWith(SIGINT);
            break;
        case Ending::lastWindowClosed: {
            const auto windows = pageWindowsOf(sandbox.pid());
            ASSERT_EQ(windows.size(), 1u);
            ASSERT_TRUE(closeAsTheDesktopDoes(windows.front()));
            status = sandbox.waitForEnd(kEndTimeoutSeconds);
            break;
        }
    }
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(sandbox.tempRoot()));
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramNormalEnd,
                         ::testing::Values(EndingCase{"Terminate", Ending::terminate},
                                           EndingCase{"Interrupt", Ending::interrupt},
                                           EndingCase{"LastWindowClosed",
                                                      Ending::lastWindowClosed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTempFoldersTest, AKilledInstancesFolderGoesAtTheNextStartARunningOnesStays) {
    // Killed, the first instance leaves its folder and the copy in it.
    const fs::path killed = startWithTheDocument();
    ASSERT_FALSE(killed.empty());
    const int status = sandbox.killWith(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << describe(status);
    ASSERT_TRUE(fs::exists(killed / "incoming" / "1_plan.docx"));

    // The next start takes it away.
    const fs::path running = startInstance();
    ASSERT_FALSE(running.empty());
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_EQ(privateFolders(), std::set<fs::path>{running});

    // Another start while that one runs leaves its folder alone.
    const fs::path third = startInstance();
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(privateFolders(), (std::set<fs::path>{running, third}));

    // Each normal end takes only its own.
    EXPECT_EQ(describe(sandbox.killWith(SIGTERM)), "exit 0");
    EXPECT_EQ(privateFolders(), std::set<fs::path>{running});
    EXPECT_EQ(describe(sandbox.killWith(SIGTERM)), "exit 0");
    EXPECT_TRUE(fs::is_empty(sandbox.tempRoot()));
}

TEST_F(ProgramTempFoldersTest, WhatItKeepsIsForThisUserOnly) {
    // What an earlier version left: folders anyone may enter and a record anyone may read.
    ASSERT_TRUE(records.put("openedFiles", Json("from before")));
    const fs::path kv = sandbox.storeRoot() / "kv";
    for (const auto& folder : {sandbox.storeRoot(), kv}) ::chmod(folder.c_str(), 0755);
    ::chmod((kv / "openedFiles.json").c_str(), 0644);
    ASSERT_TRUE(records.put("untouched", Json("old")));
    ::chmod((kv / "untouched.json").c_str(), 0644);

    startWithTheDocument();
    for (const auto& folder : {sandbox.storeRoot(), kv, sandbox.storeRoot() / "doc" / "docs",
                               sandbox.configHome() / "vxoffice", sandbox.stateDir()}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    // Written again by the page: private now. A record nobody wrote keeps its mode until then.
    EXPECT_EQ(modeOf(kv / "openedFiles.json"), 0600u);
    EXPECT_EQ(modeOf(kv / "untouched.json"), 0644u);
    // The samples seeded at the first start, and the settings that remember it.
    EXPECT_TRUE(
        waitUntil([&] { return fs::exists(sandbox.configHome() / "vxoffice/settings.json"); },
                  kStartTimeoutSeconds));
    EXPECT_EQ(modeOf(sandbox.configHome() / "vxoffice" / "settings.json"), 0600u);
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.storeRoot())) {
        if (entry.is_regular_file() && entry.path().filename() != "untouched.json") {
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }

    // The windows kept for the next start, written at the quit.
    EXPECT_EQ(describe(sandbox.killWith(SIGTERM)), "exit 0");
    EXPECT_EQ(modeOf(sandbox.stateDir() / "scenes.json"), 0600u);
}

}  // namespace
}  // namespace vx::e2e
