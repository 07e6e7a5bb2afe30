/*
 * Tests the file helpers against real files in a temporary folder. Atomic writes and copies must
 * either replace the target whole, or keep the old file with no temporary left beside it. Other
 * tests cover removal of old leftover temporaries, setting damaged files aside, folder containment
 * after links are resolved, and name shortening. Failures part-way through a write are forced with
 * RLIMIT_FSIZE, which binds root too. Most tests end by listing the folder, so a stray temporary
 * fails them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <set>

#include "core/Files.h"
#include "unit/core/TempFolder.h"

namespace vx {
namespace {

using test::TempFolder;

// Keeps the permission bits, including setuid, setgid and sticky, and masks off the file-type bits
// of st_mode. A failing stat is recorded through EXPECT_EQ instead of ending the test.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Each test gets a fresh TempFolder and a target path inside it that does not exist yet.
class AtomicWriteTest : public ::testing::Test {
protected:
    // What `write` gives while no file may grow past 4 KiB, which stops root as well.
    static Result<void> underFileSizeLimit(const std::function<Result<void>()>& write) {
        // The whole limit pair is saved and only the soft limit is lowered, so setting the saved
        // pair back afterwards stays allowed.
        rlimit saved{};
        if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return Result<void>::failure("no limits");
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring
        // the signal makes the write fail with EFBIG instead, which the tests expect as "File too
        // large".
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        // If the limit cannot be set, `write` is not run at all. The test then fails on the error
        // text instead of passing on a write that was never limited.
        Result<void> result = limited ? write() : Result<void>::failure("no limit set");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        return result;
    }

    TempFolder folder;
    fs::path target = folder / "record.json";
};

TEST_F(AtomicWriteTest, CreatesTheFileAndLeavesNothingElse) {
    ASSERT_TRUE(writeFileAtomically(target, "{\"a\":1}").ok());
    EXPECT_EQ(readWholeFile(target), "{\"a\":1}");
    // A single entry proves that the temporary used for the write was renamed into place, not left
    // beside the target.
    EXPECT_EQ(TempFolder::namesIn(folder.path()), std::set<std::string>{"record.json"});
}

// Going from 100000 bytes to "short" shows that no tail of the longer old content survives. The
// empty write must give an empty file rather than an error.
TEST_F(AtomicWriteTest, ReplacesTheOldContentWhole) {
    ASSERT_TRUE(writeFileAtomically(target, std::string(100000, 'x')).ok());
    ASSERT_TRUE(writeFileAtomically(target, "short").ok());
    EXPECT_EQ(readWholeFile(target), "short");
    ASSERT_TRUE(writeFileAtomically(target, "").ok());
    EXPECT_EQ(readWholeFile(target), "");
    EXPECT_EQ(TempFolder::namesIn(folder.path()), std::set<std::string>{"record.json"});
}

TEST_F(AtomicWriteTest, KeepsBinaryBytes) {
    // The explicit length of 5 keeps the embedded NULs, which a C-string constructor would stop
    // at. CR and LF must come back untranslated.
    const std::string bytes("\0\xff\n\r\0", 5);
    ASSERT_TRUE(writeFileAtomically(target, bytes).ok());
    EXPECT_EQ(readWholeFile(target), bytes);
}

TEST_F(AtomicWriteTest, GivesTheNewFileTheRequestedMode) {
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());
    ::chmod(target.c_str(), 0644);
    // The old file is opened to 0644 first, so 0600 can only come from the mode requested for the
    // new file.
    ASSERT_TRUE(writeFileAtomically(target, "secret", 0600).ok());
    EXPECT_EQ(modeOf(target), 0600u);
}

TEST_F(AtomicWriteTest, MissingFolderIsAReadableError) {
    const Result<void> result = writeFileAtomically(folder / "missing" / "record.json", "x");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "No such file or directory");
}

TEST_F(AtomicWriteTest, ReadOnlyFolderKeepsTheOldFile) {
    // Root ignores a folder's write permission, so the permission error cannot be produced under
    // it.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const Result<void> result = writeFileAtomically(target, "new");
    // Permissions are restored before the expectations, so a failed check still leaves a folder
    // that TempFolder can remove.
    fs::permissions(folder.path(), fs::perms::owner_all);
    EXPECT_EQ(result.error(), "Permission denied");
    EXPECT_EQ(readWholeFile(target), "old");
    EXPECT_EQ(TempFolder::namesIn(folder.path()), std::set<std::string>{"record.json"});
}

// A file-size limit makes the write itself fail part-way, for root as well.
TEST_F(AtomicWriteTest, FailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());
    // 100000 bytes is far past the 4096-byte limit, so the write fails after the temporary file
    // has been created.
    const Result<void> result =
        underFileSizeLimit([&] { return writeFileAtomically(target, std::string(100000, 'n')); });

    EXPECT_EQ(result.error(), "File too large");
    EXPECT_EQ(readWholeFile(target), "old");
    EXPECT_EQ(TempFolder::namesIn(folder.path()), std::set<std::string>{"record.json"});
}

TEST_F(AtomicWriteTest, TargetThatIsAFolderIsRefusedAndLeavesNothing) {
    fs::create_directory(target);
    // The entry inside shows that the folder was neither replaced nor emptied by the refused
    // write.
    fs::create_directory(target / "inside");
    EXPECT_FALSE(writeFileAtomically(target, "x").ok());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(TempFolder::namesIn(folder.path()), std::set<std::string>{"record.json"});
}

// A copy goes in pieces of 1 MiB through a buffer or 8 MiB in the kernel: sizes around them, with
// every byte value.
TEST_F(AtomicWriteTest, ACopyIsByteForByteAndReplacesTheOldFileWhole) {
    // The sizes are: 0 and 1; exactly one 1 MiB piece; 3 MiB + 17, which ends in a partial buffer
    // piece; and 17 MiB + 3, which spans two 8 MiB kernel pieces and leaves 1 MiB + 3.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20,
                                   (std::size_t{3} << 20) + 17, (std::size_t{17} << 20) + 3}) {
        std::string bytes(size, '\0');
        // Because 7 is odd, i * 7 passes through all 256 byte values. Adding i / 4096 shifts the
        // pattern for each 4096-byte block, so pieces at different offsets differ.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
        const fs::path source = folder / "source.bin";
        ASSERT_TRUE(writeFileAtomically(source, bytes).ok());
        // The target is reset to "old" each round, so every copy replaces an existing file.
        ASSERT_TRUE(writeFileAtomically(target, "old").ok());

        ASSERT_TRUE(copyFileAtomically(source, target).ok()) << size;

        EXPECT_EQ(readWholeFile(target), bytes) << size;
        // The source must come through the copy unchanged.
        EXPECT_EQ(readWholeFile(source), bytes) << size;
        EXPECT_EQ(TempFolder::namesIn(folder.path()),
                  (std::set<std::string>{"record.json", "source.bin"}));
    }
}

// Files of /proc report no size, and the kernel copies nothing of them: they are read instead.
TEST_F(AtomicWriteTest, ACopyOfAFileThatReportsNoSizeHasItsText) {
    // stat reports a size of 0 for /proc files, so a copy that trusted that size would produce an
    // empty target.
    ASSERT_TRUE(copyFileAtomically("/proc/self/status", target).ok());
    const auto text = readWholeFile(target);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("Name:")) << *text;
}

TEST_F(AtomicWriteTest, ACopyOfAFileOntoItselfKeepsIt) {
    ASSERT_TRUE(writeFileAtomically(target, "same").ok());
    // A copy that emptied the target before reading the source would leave an empty file here.
    ASSERT_TRUE(copyFileAtomically(target, target).ok());
    EXPECT_EQ(readWholeFile(target), "same");
}

// Nothing that is no regular file is read, so a FIFO never holds the copy up.
TEST_F(AtomicWriteTest, ACopyOfAnythingButARegularFileIsRefusedAndKeepsTheOldFile) {
    // Opening a FIFO for reading blocks until a writer appears, so a copy that opened it would
    // hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder / "dir");
    // The link names a path that is never created. Following it fails like the plain "missing"
    // case, while the link itself stays in the listing.
    fs::create_symlink(folder / "missing", folder / "dangling");
    const struct {
        const char* name;
        const char* error;
    } cases[] = {{"pipe", "Not a regular file"},
                 {"dir", "Is a directory"},
                 {"missing", "No such file or directory"},
                 {"dangling", "No such file or directory"}};
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());
    for (const auto& c : cases) {
        EXPECT_EQ(copyFileAtomically(folder / c.name, target).error(), c.error) << c.name;
        EXPECT_EQ(readWholeFile(target), "old") << c.name;
    }
    // None of the four refusals leaves a temporary behind.
    EXPECT_EQ(TempFolder::namesIn(folder.path()),
              (std::set<std::string>{"record.json", "pipe", "dir", "dangling"}));
}

// A file-size limit makes the copy fail part-way, for root as well.
TEST_F(AtomicWriteTest, ACopyThatFailsPartWayKeepsTheOldFileAndLeavesNoPart) {
    const fs::path source = folder / "large.bin";
    // 100000 bytes is far past the 4096-byte limit, so the copy into the temporary fails part-way.
    ASSERT_TRUE(writeFileAtomically(source, std::string(100000, 'n')).ok());
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());
    const Result<void> result =
        underFileSizeLimit([&] { return copyFileAtomically(source, target); });

    EXPECT_EQ(result.error(), "File too large");
    EXPECT_EQ(readWholeFile(target), "old");
    EXPECT_EQ(TempFolder::namesIn(folder.path()),
              (std::set<std::string>{"record.json", "large.bin"}));
}

// What a process killed during a write leaves: removed once old, in the folder and every folder
// under it, never while a write may still be running, only files of that name, and never through
// a link to a folder elsewhere.
TEST(LeftoverTemporaryFilesTest, OnlyOldHiddenTemporaryFilesGo) {
    TempFolder folder;
    TempFolder elsewhere;
    // Ten minutes back is older than the five-minute age passed below. Files written without aging
    // count as fresh.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    const auto write = [&](const fs::path& file, bool aged) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        if (aged) fs::last_write_time(file, old);
    };
    // These three aged .vxtmp- files, at the top, in video/files and in files/downloads, are the 3
    // expected removals.
    write(folder / ".vxtmp-0123456789abcdef", true);
    write(folder / "video/files/.vxtmp-video-0123456789.mp4", true);
    write(folder / "files/downloads/.vxtmp-0123456789abcdef", true);
    // The fresh files carry the same prefix but are too young, so they must stay.
    write(folder / ".vxtmp-fresh00000000000", false);
    write(folder / "video/files/.vxtmp-fresh00000000000", false);
    // These are aged but lack the .vxtmp- prefix, including a .part name of similar shape.
    write(folder / "a.json", true);
    write(folder / ".hidden", true);
    write(folder / "k.json.0123456789abcdef.part", true);
    // An aged folder and a link carrying the prefix both stay, since only regular files of that
    // name go.
    fs::create_directory(folder / ".vxtmp-folder0000000000");
    fs::last_write_time(folder / ".vxtmp-folder0000000000", old);
    fs::create_symlink(folder / "a.json", folder / ".vxtmp-link00000000000");
    write(elsewhere / ".vxtmp-0123456789abcdef", true);
    // The aged file in `elsewhere` is reachable only through this directory link, so it surviving
    // shows the walk does not follow it.
    fs::create_directory_symlink(elsewhere.path(), folder / "linked");

    EXPECT_EQ(removeLeftoverTemporaryFiles(folder.path(), std::chrono::minutes(5)), 3);
    std::set<std::string> left;
    // recursive_directory_iterator does not enter directory links by default, so "linked" is
    // listed but nothing under it.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        left.insert(entry.path().lexically_relative(folder.path()).string());
    }
    EXPECT_EQ(left,
              (std::set<std::string>{
                  ".vxtmp-fresh00000000000", "a.json", ".hidden", "k.json.0123456789abcdef.part",
                  ".vxtmp-folder0000000000", ".vxtmp-link00000000000", "video", "video/files",
                  "video/files/.vxtmp-fresh00000000000", "files", "files/downloads", "linked"}));
    EXPECT_TRUE(fs::exists(elsewhere / ".vxtmp-0123456789abcdef"));
    // A missing folder removes nothing and gives 0 rather than failing.
    EXPECT_EQ(removeLeftoverTemporaryFiles(folder / "missing", std::chrono::minutes(5)), 0);
}

// A state file that could not be read goes aside under its name, the time it was last written
// and ".damaged"; a second one of the same time never replaces the first.
TEST(SetAsideDamagedFileTest, KeepsEveryDamagedVersion) {
    TempFolder folder;
    const fs::path file = folder / "settings.json";
    // Both copies get the same written time one hour back, so both names start from the same base.
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto setAside = [&](const std::string& content) {
        std::ofstream(file) << content;
        fs::last_write_time(file, written);
        return setAsideDamagedFile(file);
    };
    const auto first = setAside("{\"vx.samples.v1\":tr");
    const auto second = setAside("[[[");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(first->parent_path(), folder.path());
    const std::string name = first->filename().string();
    EXPECT_TRUE(name.starts_with("settings.json.") && name.ends_with("Z.damaged")) << name;
    // Dropping the 8 bytes of ".damaged" leaves the base ending in "Z", and the second copy adds
    // "-2.damaged". For example, settings.json.<time>Z.damaged is followed by
    // settings.json.<time>Z-2.damaged.
    EXPECT_EQ(second->filename().string(), name.substr(0, name.size() - 8) + "-2.damaged");
    EXPECT_EQ(readWholeFile(*first), "{\"vx.samples.v1\":tr");
    EXPECT_EQ(readWholeFile(*second), "[[[");
    // Once the file has been moved aside, another call finds nothing to move and gives no path.
    EXPECT_EQ(setAsideDamagedFile(file), std::nullopt);
}

TEST(ReadWholeFileTest, NothingForMissingFilesAndFolders) {
    TempFolder folder;
    EXPECT_EQ(readWholeFile(folder / "missing"), std::nullopt);
    // A folder is not read as a file.
    EXPECT_EQ(readWholeFile(folder.path()), std::nullopt);
}

// Layout: root/www/{index.html, sub/a.js, link -> ../outside.txt, up -> .., dangling ->
// ../nowhere/new.txt}, root/www2/x,
// root/outside.txt, root/alias -> www.
class InsideFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(www / "sub");
        fs::create_directories(root / "www2");
        for (const auto& file : {www / "index.html", www / "sub" / "a.js", root / "www2" / "x",
                                 root / "outside.txt"}) {
            ASSERT_TRUE(writeFileAtomically(file, "x").ok());
        }
        // Relative link targets resolve from www, so link points to root/outside.txt, up to root,
        // and dangling into root/nowhere.
        fs::create_symlink("../outside.txt", www / "link");
        fs::create_symlink("..", www / "up");
        fs::create_symlink("www", root / "alias");
        fs::create_symlink("../nowhere/new.txt", www / "dangling");
    }

    TempFolder temp;
    fs::path root = temp.path();
    fs::path www = root / "www";
};

TEST_F(InsideFolderTest, ComparesResolvedComponents) {
    const std::pair<fs::path, bool> cases[] = {
        {www / "index.html", true},
        {www / "sub" / "a.js", true},
        {www / "sub" / ".." / "index.html", true},
        {www / "." / "sub", true},
        {www / "not-yet.txt", true},
        {www / "new" / "deeper.txt", true},
        {www / ".." / "outside.txt", false},
        {www / "sub" / ".." / ".." / "outside.txt", false},
        {www / "missing" / ".." / ".." / "outside.txt", false},
        {www / "link", false},
        {www / "dangling", false},
        {www / "up" / "outside.txt", false},
        {root / "www2" / "x", false},
        {root / "www2", false},
        {www, false},
        {www / "", false},
        {www / "sub" / "..", false},
        {root / "alias" / "index.html", true},
        {root / "outside.txt", false},
    };
    for (const auto& [file, inside] : cases) {
        EXPECT_EQ(isInsideFolder(file, www), inside) << file;
    }
}

TEST_F(InsideFolderTest, FolderGivenThroughALinkIsResolvedToo) {
    EXPECT_TRUE(isInsideFolder(www / "index.html", root / "alias"));
    EXPECT_FALSE(isInsideFolder(www / "link", root / "alias"));
}

TEST_F(InsideFolderTest, MissingFolderHoldsNothing) {
    // A folder that does not exist contains nothing, even a path spelled under it.
    EXPECT_FALSE(isInsideFolder(root / "gone" / "x", root / "gone"));
}

TEST(LowerExtensionTest, IsTheLastExtensionLowerCased) {
    const std::pair<fs::path, std::string> cases[] = {
        {"a.JSON", "json"}, {"a.tar.Gz", "gz"}, {"a", ""},           {".bashrc", ""},
        {"a.", ""},         {"dir.d/file", ""}, {"/x/y.PnG", "png"}, {"", ""},
    };
    // Only the last extension of the last component counts, without its dot. A leading-dot name
    // such as .bashrc and a trailing dot both give an empty result.
    for (const auto& [path, extension] : cases) EXPECT_EQ(lowerExtension(path), extension) << path;
}

// Names longer than the room given lose whole characters off the end of their stem.
TEST(FitFileNameTest, ShortensTheStemByWholeCharacters) {
    const std::string e = "\u00e9";                           // two bytes
    const std::string family = "\U0001F468\u200D\U0001F469";  // one character of 11 bytes
    auto times = [](const std::string& text, int count) {
        std::string repeated;
        for (int i = 0; i < count; ++i) repeated += text;
        return repeated;
    };
    struct Case {
        const char* name;
        std::string given;
        std::size_t room;
        std::string fitted;
    };
    // Worked example for the two-byte case: 10 é plus ".txt" is 24 bytes, and a room of 17 leaves
    // 13 for the stem. Whole é fit 6 times, giving 16 bytes. In the cluster case, ab plus two
    // 11-byte families plus ".md" is 27 bytes, so the stem gets 17. That keeps ab and one family,
    // 16 bytes in all, even though the family's first code point would still fit.
    const Case cases[] = {
        {"fits as it is", "report.pdf", 10, "report.pdf"},
        {"extension kept", std::string(20, 'a') + ".pdf", 16, std::string(12, 'a') + ".pdf"},
        {"two-byte letters stay whole", times(e, 10) + ".txt", 17, times(e, 6) + ".txt"},
        {"a cluster stays whole", "ab" + family + family + ".md", 20, "ab" + family + ".md"},
        {"long extension goes with the stem", "a." + std::string(20, 'x'), 12,
         "a." + std::string(10, 'x')},
        {"no extension", std::string(30, 'z'), 7, std::string(7, 'z')},
        {"invalid UTF-8 cut between sequences", "ab\xff" + e + e + ".c", 8, "ab\xff" + e + ".c"},
        {"the engine's own room: 250 bytes of name", std::string(120, 'n') + times(e, 63) + ".dat",
         244, std::string(120, 'n') + times(e, 60) + ".dat"},
    };
    for (const auto& c : cases) {
        // Whatever the cut, the result must never exceed the room.
        const std::string fitted = fitFileName(c.given, c.room);
        EXPECT_EQ(fitted, c.fitted) << c.name;
        EXPECT_LE(fitted.size(), c.room) << c.name;
    }
}

TEST(AsciiLowerTest, LowersAsciiOnly) {
    EXPECT_EQ(asciiLower("AbC-Z09"), "abc-z09");
    EXPECT_EQ(asciiLower("\u00c9X"), "\u00c9x");
}

}  // namespace
}  // namespace vx
