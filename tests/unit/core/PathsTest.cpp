/*
 * Tests how Paths finds the per-user data, config and state folders from HOME and the XDG
 * variables. It also checks where the web pages lie relative to the running executable. It checks
 * that making the user folders narrows only the program's own folders to 0700. A last test covers
 * how the private temporary folder falls back when TMPDIR is unusable. ScopedEnvironment restores
 * the variables a test changes, and TearDown removes temporary folders made outside the fixture's
 * home.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Paths.h"
#include "core/PrivateTempDir.h"
#include "unit/core/ScopedEnvironment.h"
#include "unit/core/TempFolder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;
using test::TempFolder;

// Keeps the permission, setuid, setgid and sticky bits, and drops the file type bits, so results
// compare directly against octal modes.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

class PathsTest : public ::testing::Test {
protected:
    // Passes a temporary folder that does not exist. The fourth test shows that Paths only records
    // it and does not create it.
    Paths makePaths() { return Paths::forThisUser(home / "private"); }
    void TearDown() override {
        // These folders lie under /tmp rather than under `home`, so TempFolder's own cleanup would
        // not reach them.
        for (const auto& folder : made) fs::remove_all(folder);
    }

    TempFolder home;
    ScopedEnvironment environment;
    std::vector<fs::path> made;
};

TEST_F(PathsTest, XdgFoldersDefaultUnderHome) {
    environment.set("HOME", home.path());
    // With every XDG variable unset, all three folders fall back under HOME. The data folder uses
    // the capitalised name, and config and state use the lower-case one.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        environment.clear(name);
    }
    const Paths paths = makePaths();
    EXPECT_EQ(paths.dataRoot, home / ".local/share/VXOffice");
    EXPECT_EQ(paths.configDir, home / ".config/vxoffice");
    EXPECT_EQ(paths.stateDir, home / ".local/state/vxoffice");
    // Resolving the paths creates nothing. Only makeUserFolders does.
    EXPECT_FALSE(fs::exists(paths.dataRoot));
}

TEST_F(PathsTest, AbsoluteXdgVariablesWinRelativeOnesAreIgnored) {
    environment.set("HOME", home.path());
    // An absolute value is used with the program's folder name appended. A relative value is
    // ignored, and so is an empty one, and both fall back to the HOME defaults.
    environment.set("XDG_DATA_HOME", "/srv/data");
    environment.set("XDG_CONFIG_HOME", "relative/config");
    environment.set("XDG_STATE_HOME", "");
    const Paths paths = makePaths();
    EXPECT_EQ(paths.dataRoot, fs::path("/srv/data/VXOffice"));
    EXPECT_EQ(paths.configDir, home / ".config/vxoffice");
    EXPECT_EQ(paths.stateDir, home / ".local/state/vxoffice");
}

TEST_F(PathsTest, PagesLieBesideTheRunningProgram) {
    const Paths paths = makePaths();
    // Reads the executable's path through the Linux /proc link, the same place Paths is expected
    // to look.
    const fs::path binDir = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(paths.www, Paths::wwwBeside(binDir));
    EXPECT_EQ(Paths::wwwBeside("/opt/vx/bin"), fs::path("/opt/vx/share/vxoffice/www"));
}

TEST_F(PathsTest, TheTemporaryFolderIsTheOneTheCallerHolds) {
    EXPECT_EQ(makePaths().tempDir, home / "private");
    EXPECT_FALSE(fs::exists(home / "private"));
}

TEST_F(PathsTest, UserFoldersAreMadeForThisUserOnly) {
    environment.set("HOME", home.path());
    environment.set("XDG_DATA_HOME", (home / "data").string());
    environment.set("XDG_CONFIG_HOME", (home / "config").string());
    environment.set("XDG_STATE_HOME", (home / "state").string());
    // Left open by an earlier version: the program's own folders are narrowed, the base folders
    // above them are the user's business and stay as they are.
    fs::create_directories(home / "config" / "vxoffice");
    ::chmod((home / "config").c_str(), 0755);
    ::chmod((home / "config" / "vxoffice").c_str(), 0755);

    const Paths paths = makePaths();
    paths.makeUserFolders();
    for (const auto& folder : {paths.dataRoot, paths.configDir, paths.stateDir}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    // The XDG base folder above the program's folder keeps the mode its user gave it.
    EXPECT_EQ(modeOf(home / "config"), 0755u);
}

TEST_F(PathsTest, RelativeOrMissingTmpdirFallsBackToTmp) {
    // One value is relative and one names a folder that does not exist. Both must land in /tmp.
    for (const char* value : {"relative/tmp", "/no/such/folder"}) {
        environment.set("TMPDIR", value);
        const fs::path folder = makePrivateTempDir("vx-core-test-");
        made.push_back(folder);
        EXPECT_EQ(folder.parent_path(), fs::path("/tmp")) << value;
        // rfind with position 0 matches only at the start, so this checks that the name begins
        // with the prefix.
        EXPECT_EQ(folder.filename().string().rfind("vx-core-test-", 0), 0u);
    }
}

}  // namespace
}  // namespace vx
