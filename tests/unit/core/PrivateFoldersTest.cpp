/*
 * Tests that makePrivateFolder creates a folder together with any missing folders above it, and
 * leaves it at exactly mode 0700. This must hold whatever mode it had before and whatever umask
 * the process has. It must return false when a file already holds the name. Each case prepares the
 * folder, sets the umask for the call only, then checks the result and the final mode.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Files.h"
#include "core/PrivateFolders.h"
#include "unit/core/TempFolder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

struct FolderCase {
    const char* name;
    void (*prepare)(const fs::path& folder);  // before; the folder lies two levels down
    // Applied only around the call, then restored.
    mode_t umask;
    // The return value the case expects from makePrivateFolder.
    bool made;
};

// The 0277 case shows the mode is set explicitly. A mkdir with 0700 under that umask would give
// 0500, and the test expects 0700.
const FolderCase kFolderCases[] = {
    {"MissingWithTheFoldersAbove", [](const fs::path&) {}, 022, true},
    {"ThereAndOpenToAll",
     [](const fs::path& folder) {
         fs::create_directories(folder);
         ::chmod(folder.c_str(), 0777);
     },
     022, true},
    {"ThereAndNarrowedTooFar",
     [](const fs::path& folder) {
         fs::create_directories(folder);
         ::chmod(folder.c_str(), 0500);
     },
     022, true},
    {"UnderAUmaskThatTakesTheOwnersBits", [](const fs::path&) {}, 0277, true},
    {"AFileInTheWay",
     [](const fs::path& folder) {
         fs::create_directories(folder.parent_path());
         ASSERT_TRUE(writeFileAtomically(folder, "not a folder").ok());
     },
     022, false},
};

class PrivateFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    TempFolder root;
};

TEST_P(PrivateFolderTest, IsForThisUserOnly) {
    const fs::path folder = root / "base" / "VXOffice";
    GetParam().prepare(folder);
    // The umask is process-wide, so it is restored straight after the call and does not affect
    // other tests.
    const mode_t saved = ::umask(GetParam().umask);
    const bool made = makePrivateFolder(folder);
    ::umask(saved);
    EXPECT_EQ(made, GetParam().made);
    if (!GetParam().made) return;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
}

INSTANTIATE_TEST_SUITE_P(Folders, PrivateFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Folders made above are private and usable whatever the umask; those already there are the
// user's business.
TEST(PrivateFolderAbove, FoldersAboveAreMadePrivateButNeverNarrowed) {
    TempFolder root;
    fs::create_directory(root / "shared");
    ::chmod((root / "shared").c_str(), 0755);
    const mode_t saved = ::umask(0277);
    // Only "shared" exists beforehand. The "new" folder and "VXOffice" are made under a umask that
    // removes the owner's write and execute bits.
    const bool made = makePrivateFolder(root / "shared" / "new" / "VXOffice");
    ::umask(saved);
    ASSERT_TRUE(made);
    // The existing parent keeps 0755, while the newly made parent gets 0700 like the target.
    EXPECT_EQ(modeOf(root / "shared"), 0755u);
    EXPECT_EQ(modeOf(root / "shared" / "new"), 0700u);
    EXPECT_EQ(modeOf(root / "shared" / "new" / "VXOffice"), 0700u);
}

}  // namespace
}  // namespace vx
