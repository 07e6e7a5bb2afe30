/*
 * Tests Settings, a store of Json values by key kept in one JSON file at the path it is given. A
 * set is on disk by the time it returns, and a new Settings on the same path reads back what was
 * left. The tests cover typed reads with fallbacks, a damaged file read as empty and moved aside
 * on the first change, the file mode being 0600 with no leftover files, and sets from several
 * threads all being kept.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/Settings.h"
#include "unit/core/TempFolder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

class SettingsTest : public ::testing::Test {
protected:
    TempFolder folder;
    // The folders under the temp folder are not made here; ValuesSurviveANewStart relies on
    // Settings making them on its first write.
    fs::path file = folder / "config" / "vxoffice" / "settings.json";
};

TEST_F(SettingsTest, ValuesSurviveANewStart) {
    {
        Settings settings(file);
        settings.set("vx.samples.v1", true);
        settings.set("vx.browser.tabs", Json::array({"https://a.example/"}));
        settings.set("vx.gone", 1);
        settings.remove("vx.gone");
    }
    Settings again(file);
    EXPECT_TRUE(again.getBool("vx.samples.v1"));
    EXPECT_EQ(again.get("vx.browser.tabs"), Json::array({"https://a.example/"}));
    EXPECT_EQ(again.get("vx.gone"), Json(nullptr));
    // The file holds exactly the two remaining keys, so a removed key leaves no entry behind.
    EXPECT_EQ(parseJson(*readWholeFile(file)),
              Json({{"vx.samples.v1", true}, {"vx.browser.tabs", {"https://a.example/"}}}));
}

TEST_F(SettingsTest, MissingKeysAndOtherTypesGiveTheFallback) {
    Settings settings(file);
    settings.set("vx.text", "true");
    EXPECT_EQ(settings.get("vx.missing"), Json(nullptr));
    EXPECT_FALSE(settings.getBool("vx.missing"));
    EXPECT_TRUE(settings.getBool("vx.missing", true));
    // The stored text "true" is not a bool, so getBool returns whatever fallback it is given.
    EXPECT_TRUE(settings.getBool("vx.text", true));
    EXPECT_FALSE(settings.getBool("vx.text"));
}

// A damaged file is set aside as it was before the first change writes a new one; a value nested
// too deep to copy or write counts as damaged.
TEST_F(SettingsTest, DamagedFileReadsAsNoSettingsAndIsKeptAside) {
    // 100000 nested arrays, which are valid JSON syntax but deep enough to count as damaged.
    const std::string tooDeep = std::string(100'000, '[') + std::string(100'000, ']');
    for (const std::string damaged :
         {std::string("{\"vx.samples.v1\":tr"), std::string("[true]"), std::string("\"text\""),
          std::string(), "{\"vx.samples.v1\":true,\"vx.x\":" + tooDeep + "}"}) {
        SCOPED_TRACE(damaged.substr(0, 40));
        // Each row starts from an empty folder, so only the new file and its aside copy are
        // counted below.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(writeFileAtomically(file, damaged).ok());
        Settings settings(file);
        EXPECT_EQ(settings.get("vx.samples.v1"), Json(nullptr));
        settings.set("vx.player.off", false);
        // Read while settings is still alive: the change is already on disk and nothing from the
        // damaged file was carried over.
        EXPECT_EQ(parseJson(*readWholeFile(file)), Json({{"vx.player.off", false}}));
        const auto names = TempFolder::namesIn(file.parent_path());
        ASSERT_EQ(names.size(), 2u);
        // The folder holds two names, so the aside copy is whichever one is not settings.json.
        const std::string aside =
            *names.begin() == "settings.json" ? *names.rbegin() : *names.begin();
        EXPECT_TRUE(aside.starts_with("settings.json.") && aside.ends_with(".damaged")) << aside;
        EXPECT_EQ(readWholeFile(file.parent_path() / aside), damaged);
    }
}

TEST_F(SettingsTest, FileIsForThisUserOnly) {
    fs::create_directories(file.parent_path());
    // The file starts out readable by others; after set, its mode must be 0600 and no other file
    // may remain in the folder.
    ASSERT_TRUE(writeFileAtomically(file, "{}", 0644).ok());
    Settings settings(file);
    settings.set("vx.samples.v1", true);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(TempFolder::namesIn(file.parent_path()), std::set<std::string>{"settings.json"});
}

TEST_F(SettingsTest, ChangesFromManyThreadsAreAllKept) {
    {
        Settings settings(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&settings, t] {
                for (int i = 0; i < 25; ++i) {
                    settings.set("vx.t" + std::to_string(t) + "." + std::to_string(i), i);
                }
            });
        }
        // Joined inside the block, so all sets happen before the destructor; 4 threads times 25
        // distinct keys gives the 100 entries checked below.
        for (auto& thread : threads) thread.join();
    }
    const auto stored = parseJson(*readWholeFile(file));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 100u);
}

}  // namespace
}  // namespace vx
