/*
 * Tests the one-time sample seeding of the document store. seedSamplesIfNeeded reads seed.json
 * from the samples folder under www_. That file maps app names to store names to arrays of
 * records, which are written into the store folders. A flag is then kept both in settings and in a
 * .samples-seeded file under the data root, so later stores skip seeding. The fixture helpers
 * write the seed, read the settings flag and read back one stored record. The cases cover
 * stamping, existing records, once-only seeding, a lost flag, unusable seeds and entries that do
 * not fit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DocStoreFixture.h"

namespace vx::test {
namespace {

class DocStoreSeed : public DocStoreFixture {
protected:
    // The samples folder is created first so that writeFile has a parent directory to write into.
    void writeSeed(const std::string& text) {
        std::filesystem::create_directories(www_ / "samples");
        writeFile(www_ / "samples" / "seed.json", text);
    }
    // Reads only the settings copy of the flag, not the store's own .samples-seeded file.
    bool seeded() const { return settings_.getBool(DocStore::kSamplesSettingKey); }
    // Takes the exact file name, so the tests also check the name the store chose for each record:
    // its key plus .json.
    std::optional<Json> record(OfficeApp app, const std::string& store, const std::string& file) {
        return parseJson(readFile(storeFolder(app, store) / file));
    }
};

// Only records in doc's docs store get created and updated set to the fixture clock's time; the
// seed's created of 5 is overwritten. The kv and sheets books records are copied unchanged.
TEST_F(DocStoreSeed, DocsRecordsGetTheSeedingTimeAndKvRecordsDoNot) {
    writeSeed(R"({
        "doc": {"docs": [{"id": "welcome", "title": "Welcome", "created": 5}],
                "kv": [{"k": "tour", "done": false}]},
        "sheets": {"books": [{"id": "b1"}]}
    })");
    store_->seedSamplesIfNeeded();
    EXPECT_TRUE(seeded());
    const std::int64_t now = clock_.nowMs();
    EXPECT_EQ(record(OfficeApp::doc, "docs", "welcome.json"),
              Json({{"id", "welcome"}, {"title", "Welcome"}, {"created", now}, {"updated", now}}));
    EXPECT_EQ(record(OfficeApp::doc, "kv", "tour.json"), Json({{"k", "tour"}, {"done", false}}));
    EXPECT_EQ(record(OfficeApp::sheets, "books", "b1.json"), Json({{"id", "b1"}}));
}

TEST_F(DocStoreSeed, ExistingRecordIsLeftAsItIs) {
    // The trailing spaces make the byte-for-byte check at the end prove the file was never
    // rewritten, not just that it parses to the same value.
    act("put", OfficeApp::doc, "docs", "welcome", "{\"mine\":true}  ");
    writeSeed(R"({"doc": {"docs": [{"id": "welcome", "title": "Sample"}]}})");
    store_->seedSamplesIfNeeded();
    EXPECT_TRUE(seeded());
    EXPECT_EQ(readFile(storeFolder(OfficeApp::doc, "docs") / "welcome.json"), "{\"mine\":true}  ");
}

TEST_F(DocStoreSeed, SeedsOnlyOnce) {
    writeSeed(R"({"doc": {"docs": [{"id": "welcome"}]}})");
    store_->seedSamplesIfNeeded();
    // A fresh store from makeStore sees the flag and does not bring the deleted sample back.
    act("del", OfficeApp::doc, "docs", "welcome");
    makeStore()->seedSamplesIfNeeded();
    EXPECT_FALSE(std::filesystem::exists(storeFolder(OfficeApp::doc, "docs") / "welcome.json"));
}

// The flag lost with a damaged settings file comes back from the store's own copy, and the
// samples the user deleted stay deleted; so does a flag set before the store kept a copy.
TEST_F(DocStoreSeed, ALostFlagDoesNotBringDeletedSamplesBack) {
    writeSeed(R"({"doc": {"docs": [{"id": "welcome"}, {"id": "tour"}]}})");
    store_->seedSamplesIfNeeded();
    act("del", OfficeApp::doc, "docs", "welcome");
    // Removing the setting imitates a damaged settings file, so the next store can only learn of
    // the seeding from its .samples-seeded copy.
    settings_.remove(DocStore::kSamplesSettingKey);

    makeStore()->seedSamplesIfNeeded();
    EXPECT_TRUE(seeded());
    EXPECT_THAT(fileNames(storeFolder(OfficeApp::doc, "docs")),
                ::testing::UnorderedElementsAre("tour.json"));

    // A store seeded while only the settings held the flag.
    std::filesystem::remove(dataRoot_ / ".samples-seeded");
    auto upgraded = makeStore();
    upgraded->seedSamplesIfNeeded();
    // The store's queue runs in order: once an act is answered, the copy is kept.
    call(Json{{"act", "all"}, {"store", "kv"}}, std::nullopt, upgraded.get());
    settings_.remove(DocStore::kSamplesSettingKey);
    makeStore()->seedSamplesIfNeeded();
    EXPECT_TRUE(seeded());
    EXPECT_THAT(fileNames(storeFolder(OfficeApp::doc, "docs")),
                ::testing::UnorderedElementsAre("tour.json"));
}

// One seed that cannot be used per case; the test uses the case name as its suffix.
struct UnusableSeedCase {
    const char* name;
    std::optional<std::string> seed;  // none: no seed file at all
};

class DocStoreUnusableSeed : public DocStoreSeed,
                             public ::testing::WithParamInterface<UnusableSeedCase> {};

TEST_P(DocStoreUnusableSeed, LeavesTheFlagUnsetSoTheNextWindowTriesAgain) {
    if (GetParam().seed) writeSeed(*GetParam().seed);
    store_->seedSamplesIfNeeded();
    // A missing, unparsable or non-object seed writes nothing and leaves the flag unset; the
    // second half shows that a later store with a good seed then seeds normally.
    EXPECT_FALSE(seeded());
    EXPECT_TRUE(fileNames(storeFolder(OfficeApp::doc, "docs")).empty());

    writeSeed(R"({"doc": {"docs": [{"id": "welcome"}]}})");
    makeStore()->seedSamplesIfNeeded();
    EXPECT_TRUE(seeded());
    EXPECT_TRUE(std::filesystem::exists(storeFolder(OfficeApp::doc, "docs") / "welcome.json"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, DocStoreUnusableSeed,
                         ::testing::Values(UnusableSeedCase{"Missing", std::nullopt},
                                           UnusableSeedCase{"BrokenJson", R"({"doc": {"docs": [)"},
                                           UnusableSeedCase{"NotAnObject", R"([{"doc": {}}])"}),
                         [](const auto& info) { return std::string(info.param.name); });

// seed is called directly with 42 as the time. Unknown app "nope", doc's items store, a numeric id
// that does not fall back to k, the string entry, the empty id, orb's non-object value and video's
// non-array docs are all skipped. Only d, keyed by k alone, and e are written.
TEST_F(DocStoreSeed, SkipsWhatDoesNotFit) {
    store_->seed(Json::parse(R"({
        "nope": {"docs": [{"id": "a"}]},
        "doc": {"items": [{"id": "b"}], "docs": [{"id": 3, "k": "c"}, "text", {"id": ""},
                                                 {"k": "d"}, {"id": "e"}]},
        "orb": "items",
        "video": {"docs": {"id": "f"}}
    })"),
                 42);
    EXPECT_THAT(fileNames(storeFolder(OfficeApp::doc, "docs")),
                ::testing::UnorderedElementsAre("d.json", "e.json"));
    EXPECT_TRUE(fileNames(storeFolder(OfficeApp::orb, "items")).empty());
    EXPECT_TRUE(fileNames(storeFolder(OfficeApp::video, "docs")).empty());
    // The passed 42, not the clock, becomes both created and updated.
    EXPECT_EQ(record(OfficeApp::doc, "docs", "e.json"),
              Json({{"id", "e"}, {"created", 42}, {"updated", 42}}));
}

}  // namespace
}  // namespace vx::test
