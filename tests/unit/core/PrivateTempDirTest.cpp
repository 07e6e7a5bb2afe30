/*
 * Tests PrivateTempDir, which gives each start its own 0700 folder under the temporary root, and
 * removeStaleTempDirs, which deletes folders left behind by earlier runs. Only folders of this
 * user with the program's prefix and a six-character name of letters and digits are deleted, and
 * only if no live process still holds them. A folder held in this process or by another live
 * process survives a sweep. One whose holder was killed goes at the next sweep. Removal deletes
 * links but never what they point to. HoldingProcess forks a child that holds a folder, and the
 * sweep cases table lists root entries with whether a sweep removes them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/PrivateTempDir.h"
#include "unit/core/ScopedEnvironment.h"
#include "unit/core/TempFolder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;
using test::TempFolder;

constexpr const char* kPrefix = "vxoffice-";

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    // Uses lstat, so a link reports its own mode rather than its target's.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Another running process of this user that holds a private folder in `root`, as another instance
// of the program does. It ends when told to (normally, as a quit does) or when killed.
class HoldingProcess {
public:
    // The report pipe carries the child's folder path back to the parent. The hold pipe keeps the
    // child waiting until the parent closes its write end. If either pipe fails, no child is
    // forked and folder() stays empty, which the tests assert against.
    explicit HoldingProcess(const fs::path& root) {
        int report[2];
        int hold[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        // Each side closes the ends it does not use. Otherwise its own copy would keep the pipe
        // open, and the other side's read would never see end-of-file.
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(hold[1]);
            // Held through a pointer so it can be reset explicitly: _exit runs no destructors, so
            // the reset is what removes the folder.
            auto held = std::make_unique<PrivateTempDir>(kPrefix, root);
            const std::string path = held->path().string();
            // The path is sent without a terminator. The parent knows it is complete when this end
            // closes and its read returns 0.
            if (::write(report[1], path.data(), path.size()) < 0) ::_exit(1);
            ::close(report[1]);
            // Until the parent lets go of its end.
            char byte;
            // Retries only on EINTR. End-of-file, when the parent closes its end, ends the wait.
            while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
            }
            held.reset();
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(hold[0]);
        // Kept open as the child's lifeline. end() closes it to let the child finish normally.
        release_ = hold[1];
        char buffer[4096];
        std::string path;
        // Reads until end-of-file, appending each chunk. A read error stops with whatever path has
        // arrived.
        for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            path.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(report[0]);
        folder_ = path;
    }
    // kill() after end() is harmless: by then the process is reaped, pid_ is -1 and the descriptor
    // is closed.
    ~HoldingProcess() { kill(); }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    const fs::path& folder() const { return folder_; }

    // Ends the process the way a quit does; its exit status.
    int end() {
        // The child's read now returns 0, so it removes its folder and exits 0. reap then returns
        // that status.
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        return reap();
    }
    // Ends it without a chance to tidy up, as a crash or SIGKILL does.
    void kill() {
        // The guard matters because kill(-1, ...) would signal every process this user may signal.
        // pid_ is -1 after a failed fork or once the child is reaped.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        reap();
        if (release_ >= 0) ::close(release_);
        release_ = -1;
    }

private:
    // Waits for the child, retrying on EINTR, then clears pid_ so a second call returns -1 at
    // once.
    int reap() {
        if (pid_ <= 0) return -1;
        int status = -1;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    pid_t pid_ = -1;
    int release_ = -1;
    fs::path folder_;
};

// A folder as an earlier process left it: the program's name, no lock, and files inside.
fs::path leftBehind(const fs::path& root) {
    // Points TMPDIR at `root` only while the folder is made, and restores it on return. The folder
    // holds nested files but no live holder.
    ScopedEnvironment environment;
    environment.set("TMPDIR", root.string());
    const fs::path folder = makePrivateTempDir(kPrefix);
    fs::create_directories(folder / "incoming" / "nested");
    EXPECT_TRUE(writeFileAtomically(folder / "incoming" / "1_plan.docx", "copy").ok());
    EXPECT_TRUE(writeFileAtomically(folder / "incoming" / "nested" / ".hidden", "x").ok());
    return folder;
}

// What a sweep of the temporary root finds in one case, and whether it goes.
struct SweepCase {
    const char* name;
    // Puts the entry in place and gives its path.
    fs::path (*make)(const fs::path& root);
    // Whether one sweep is expected to delete the entry, and so return 1 rather than 0.
    bool removed;
    bool needsRoot = false;  // only root can give a folder to another user
};

fs::path makeNamed(const fs::path& root, const char* name) {
    fs::create_directory(root / name);
    // owner_all gives 0700, the mode a real left-behind folder has.
    fs::permissions(root / name, fs::perms::owner_all);
    return root / name;
}

// The entries differ from a real left-behind folder in one way each: a link to one, a file, a
// suffix of five or seven characters, punctuation in the suffix, another prefix, a leading dot,
// one level too deep, or another owner. Only the first three, real folders of this user, are
// removed. The read-only inside of the third does not stop removal.
const SweepCase kSweepCases[] = {
    {"LeftBehind", leftBehind, true},
    {"EmptyAndLeftBehind", [](const fs::path& root) { return makeNamed(root, "vxoffice-Ab12Z9"); },
     true},
    {"ReadOnlyInside",
     [](const fs::path& root) {
         const fs::path folder = leftBehind(root);
         fs::permissions(folder / "incoming", fs::perms::owner_read | fs::perms::owner_exec);
         return folder;
     },
     true},
    {"ALinkToALeftBehindFolder",
     [](const fs::path& root) {
         fs::create_directory(root / "elsewhere");
         const fs::path target = leftBehind(root / "elsewhere");
         fs::create_directory_symlink(target, root / "vxoffice-link01");
         return root / "vxoffice-link01";
     },
     false},
    {"AFileWithTheName",
     [](const fs::path& root) {
         EXPECT_TRUE(writeFileAtomically(root / "vxoffice-file01", "mine").ok());
         return root / "vxoffice-file01";
     },
     false},
    {"ShorterName", [](const fs::path& root) { return makeNamed(root, "vxoffice-notes"); }, false},
    {"LongerName", [](const fs::path& root) { return makeNamed(root, "vxoffice-backup1"); }, false},
    {"NotLettersOrDigits", [](const fs::path& root) { return makeNamed(root, "vxoffice-ab.d_f"); },
     false},
    {"AnotherPrefix", [](const fs::path& root) { return makeNamed(root, "vxplayer-ab12cd"); },
     false},
    {"HiddenName", [](const fs::path& root) { return makeNamed(root, ".vxoffice-ab12c"); }, false},
    {"NotDirectlyInTheRoot",
     [](const fs::path& root) {
         fs::create_directory(root / "sub");
         return makeNamed(root / "sub", "vxoffice-ab12cd");
     },
     false},
    {"AnotherUsersFolder",
     [](const fs::path& root) {
         const fs::path folder = makeNamed(root, "vxoffice-them01");
         // Hands the folder to another uid, which only root may do.
         EXPECT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         return folder;
     },
     false, true},
};

class StaleTempDirSweep : public ::testing::TestWithParam<SweepCase> {
protected:
    TempFolder root;
};

TEST_P(StaleTempDirSweep, RemovesOnlyThisUsersUnheldFoldersOfTheProgram) {
    // Skips only the case that needs root. Every other case runs as any user.
    if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to chown";
    const fs::path entry = GetParam().make(root.path());
    // Compares the whole listing of the parent folder before and after, so a sweep that touched
    // anything else would fail.
    const auto before = TempFolder::namesIn(entry.parent_path());

    EXPECT_EQ(removeStaleTempDirs(root.path(), kPrefix), GetParam().removed ? 1 : 0);
    std::error_code error;
    // Uses symlink_status, so a kept link counts as existing whatever it points to.
    EXPECT_EQ(fs::exists(fs::symlink_status(entry, error)), !GetParam().removed);
    auto after = before;
    if (GetParam().removed) after.erase(entry.filename().string());
    EXPECT_EQ(TempFolder::namesIn(entry.parent_path()), after);
}

INSTANTIATE_TEST_SUITE_P(Entries, StaleTempDirSweep, ::testing::ValuesIn(kSweepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StaleTempDirSweepLinks, RemovalNeverFollowsALinkOutOfTheFolder) {
    // What the links lead to lies outside, and stays whole.
    TempFolder root;
    TempFolder outside;
    fs::create_directory(outside / "documents");
    ASSERT_TRUE(writeFileAtomically(outside / "documents" / "report.docx", "report").ok());
    ASSERT_TRUE(writeFileAtomically(outside / "notes.txt", "notes").ok());
    const fs::path folder = leftBehind(root.path());
    // Links at three depths inside the left-behind folder lead out to a folder, a file, and the
    // whole outside tree.
    fs::create_directory_symlink(outside / "documents", folder / "incoming" / "documents");
    fs::create_symlink(outside / "notes.txt", folder / "notes.txt");
    fs::create_symlink(outside.path(), folder / "incoming" / "nested" / "up");
    // A link in the root that looks like a left-behind folder, to a folder that looks like one.
    const fs::path lookalike = leftBehind(outside.path());
    fs::create_directory_symlink(lookalike, root / "vxoffice-link02");

    // Exactly one removal: the real folder. The lookalike link in the root is not followed.
    EXPECT_EQ(removeStaleTempDirs(root.path(), kPrefix), 1);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_symlink(root / "vxoffice-link02"));
    EXPECT_EQ(readWholeFile(lookalike / "incoming" / "1_plan.docx"), "copy");
    EXPECT_EQ(readWholeFile(outside / "documents" / "report.docx"), "report");
    EXPECT_EQ(readWholeFile(outside / "notes.txt"), "notes");
}

TEST(PrivateTempDirTest, EachStartGetsItsOwnPrivateTemporaryFolder) {
    TempFolder home;
    ScopedEnvironment environment;
    environment.set("TMPDIR", home.path());
    // Two holders in one process must get different folders, both directly under TMPDIR.
    const PrivateTempDir first(kPrefix);
    const PrivateTempDir second(kPrefix);
    EXPECT_NE(first.path(), second.path());
    for (const auto& folder : {first.path(), second.path()}) {
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(folder.parent_path(), home.path());
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(folder.filename().string().rfind(kPrefix, 0), 0u);
    }
}

TEST(PrivateTempDirTest, AFolderHeldInThisProcessIsKept) {
    TempFolder root;
    const PrivateTempDir held(kPrefix, root.path());
    // A folder held in this process counts as held, even though no other process is involved.
    EXPECT_EQ(removeStaleTempDirs(root.path(), kPrefix), 0);
    EXPECT_TRUE(fs::is_directory(held.path()));
}

TEST(PrivateTempDirTest, ANewFolderFirstRemovesWhatEarlierOnesLeftBehind) {
    TempFolder root;
    const fs::path stale = leftBehind(root.path());
    const fs::path other = makeNamed(root.path(), "vxplayer-ab12cd");
    // Constructing a holder sweeps first. The stale folder goes, while the folder with another
    // prefix stays.
    const PrivateTempDir held(kPrefix, root.path());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::is_directory(held.path()));
}

TEST(PrivateTempDirTest, GoesWithEverythingInItButNothingItLinksTo) {
    TempFolder root;
    TempFolder outside;
    ASSERT_TRUE(writeFileAtomically(outside / "keep.txt", "keep").ok());
    fs::path folder;
    {
        const PrivateTempDir held(kPrefix, root.path());
        folder = held.path();
        fs::create_directories(folder / "incoming" / "deep");
        ASSERT_TRUE(writeFileAtomically(folder / "incoming" / "1_a.pdf", "pdf").ok());
        fs::create_symlink(outside / "keep.txt", folder / "incoming" / "deep" / "link");
        fs::create_directory_symlink(outside.path(), folder / "outside");
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(TempFolder::namesIn(root.path()).empty());
    EXPECT_EQ(readWholeFile(outside / "keep.txt"), "keep");
}

TEST(PrivateTempDirTest, AnotherRunningProcessKeepsItsFolderUntilItIsKilled) {
    TempFolder root;
    HoldingProcess other(root.path());
    ASSERT_FALSE(other.folder().empty());
    ASSERT_TRUE(fs::is_directory(other.folder()));

    // The other process is alive, so neither a direct sweep nor the sweep inside a new holder may
    // take its folder.
    EXPECT_EQ(removeStaleTempDirs(root.path(), kPrefix), 0);
    {
        const PrivateTempDir mine(kPrefix, root.path());
        EXPECT_TRUE(fs::is_directory(other.folder()));
    }
    EXPECT_TRUE(fs::is_directory(other.folder()));

    // Killed, it cannot tidy up; the kernel lets its lock go, so the next start takes it.
    other.kill();
    // A killed holder leaves its folder in place until some later sweep removes it.
    EXPECT_TRUE(fs::is_directory(other.folder()));
    EXPECT_EQ(removeStaleTempDirs(root.path(), kPrefix), 1);
    EXPECT_FALSE(fs::exists(other.folder()));
}

TEST(PrivateTempDirTest, AProcessThatEndsNormallyTakesItsFolderWithIt) {
    TempFolder root;
    HoldingProcess other(root.path());
    ASSERT_TRUE(fs::is_directory(other.folder()));
    const int status = other.end();
    // A normal end lets the child's destructor run, so the root is empty afterwards.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(TempFolder::namesIn(root.path()).empty());
}

// Instances that start and end at the same moment sweep while the others make their folders:
// none may lose its folder to another's sweep.
TEST(PrivateTempDirTest, InstancesStartingTogetherNeverTakeEachOthersFolders) {
    // Four threads each create and destroy a hundred holders, so sweeps run while other threads
    // are making their folders. A filesystem exception or a failed write into a just-made folder
    // counts as a loss.
    TempFolder root;
    std::atomic<int> lost{0};
    std::vector<std::thread> instances;
    for (int t = 0; t < 4; ++t) {
        instances.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                try {
                    const PrivateTempDir held(kPrefix, root.path());
                    if (!writeFileAtomically(held.path() / "probe", "x").ok()) ++lost;
                } catch (const fs::filesystem_error&) {
                    ++lost;
                }
            }
        });
    }
    for (auto& instance : instances) instance.join();
    EXPECT_EQ(lost.load(), 0);
    // The root must end empty: every folder was removed by its holder or by a sweep once it was no
    // longer held.
    EXPECT_TRUE(TempFolder::namesIn(root.path()).empty());
}

}  // namespace
}  // namespace vx
