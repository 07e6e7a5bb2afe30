/*
 * Exercises the store's record acts through the fixture: put, get, del and all reach files named
 * after percent-encoded keys inside per-app store folders, and folder() decides which app and
 * store pairs exist. Parameterised suites cover the allowed folders, refused keys, the body's app
 * override and unknown acts, each case named for its test. Other tests pin down what get and all
 * make of damaged, empty or foreign files, the sweep of old temporary files when a store is made,
 * and that answers arrive in arrival order only once the main queue is pumped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "DocStoreFixture.h"

namespace vx::test {
namespace {

using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

using DocStoreRecords = DocStoreFixture;

// The elements of an "all" answer, whatever order the folder listed them in.
std::multiset<std::string> listed(const PageAnswer& answer) {
    std::multiset<std::string> records;
    auto parsed = parseJson(answer.text());
    // A failed parse is recorded as a test failure and yields an empty set rather than stopping
    // the test.
    EXPECT_TRUE(parsed && parsed->is_array()) << answer.text();
    if (!parsed || !parsed->is_array()) return records;
    // dump() re-serialises each element, so spacing in the stored text does not matter: "[1, 2]"
    // lists as "[1,2]". The multiset keeps duplicates.
    for (const auto& record : *parsed) records.insert(record.dump());
    return records;
}

TEST_F(DocStoreRecords, MakesTheSharedFolderAndEveryAllowedStoreFolder) {
    EXPECT_TRUE(std::filesystem::is_directory(dataRoot_ / "kv"));
    for (const auto& [app, stores] : DocStore::allowedStores()) {
        for (const auto& store : stores) {
            EXPECT_TRUE(std::filesystem::is_directory(storeFolder(app, store)))
                << rawValue(app) << "/" << store;
        }
    }
}

struct FolderCase {
    const char* name;
    std::optional<OfficeApp> app;
    std::string store;
    std::optional<std::string> folder;  // under the root
};

class DocStoreFolders : public DocStoreFixture, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DocStoreFolders, FollowTheAllowedStores) {
    auto folder = store_->folder(GetParam().app, GetParam().store);
    if (GetParam().folder) {
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(*folder, dataRoot_ / *GetParam().folder);
    } else {
        // The streamed `*folder` is evaluated only when the expectation fails, that is when a
        // folder did come back.
        EXPECT_FALSE(folder.has_value()) << *folder;
    }
}

// "kv" is shared by every app and must be spelled exactly; any other store needs an app that owns
// it, so doc may not reach "items", "src" is not reachable through folder() even though source
// blobs live under it, and a path or an empty name never maps to a folder.
INSTANTIATE_TEST_SUITE_P(
    Stores, DocStoreFolders,
    ::testing::Values(FolderCase{"KvWithoutApp", std::nullopt, "kv", "kv"},
                      FolderCase{"KvOfAnApp", OfficeApp::orb, "kv", "kv"},
                      FolderCase{"KvIsExact", std::nullopt, "KV", std::nullopt},
                      FolderCase{"StoreWithoutApp", std::nullopt, "docs", std::nullopt},
                      FolderCase{"VideoDocs", OfficeApp::video, "docs", "video/docs"},
                      FolderCase{"FilesLinks", OfficeApp::files, "links", "files/links"},
                      FolderCase{"DocItems", OfficeApp::doc, "items", std::nullopt},
                      FolderCase{"DocSrc", OfficeApp::doc, "src", std::nullopt},
                      FolderCase{"PathInStore", OfficeApp::doc, "../orb/items", std::nullopt},
                      FolderCase{"EmptyStore", OfficeApp::doc, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocStoreRecords, PutNamesTheFileByTheEncodedKeyAndGetGivesTheTextBack) {
    const std::string text = R"({"title":"Dear Sir",  "n": 1})";
    EXPECT_EQ(act("put", OfficeApp::doc, "docs", "Letter (final).docx", text).text(), "ok");
    // Letters stay as they are, while space, the brackets and even the dot become %20, %28, %29
    // and %2E, so the only dot left in the name is the one before "json".
    auto file = storeFolder(OfficeApp::doc, "docs") / "Letter%20%28final%29%2Edocx.json";
    EXPECT_EQ(readFile(file), text);
    EXPECT_EQ(act("get", OfficeApp::doc, "docs", "Letter (final).docx").text(), text);
}

TEST_F(DocStoreRecords, NonAsciiKeyIsStoredEncodedAndReadBack) {
    const std::string key = "R\xC3\xA9sum\xC3\xA9 \xE5\xB1\xA5\xE6\xAD\xB4";
    const std::string text = "{\"name\":\"\xE5\xB1\xA5\xE6\xAD\xB4\"}";
    EXPECT_EQ(act("put", OfficeApp::doc, "docs", key, text).text(), "ok");
    // Each UTF-8 byte is encoded on its own in upper-case hex, so a three-byte character takes
    // nine bytes of the name.
    EXPECT_THAT(fileNames(storeFolder(OfficeApp::doc, "docs")),
                UnorderedElementsAre("R%C3%A9sum%C3%A9%20%E5%B1%A5%E6%AD%B4.json"));
    EXPECT_EQ(act("get", OfficeApp::doc, "docs", key).text(), text);
}

struct RefusedKeyCase {
    const char* name;
    std::string key;
};

class DocStoreRefusedKeys : public DocStoreFixture,
                            public ::testing::WithParamInterface<RefusedKeyCase> {};

TEST_P(DocStoreRefusedKeys, AreRefusedByEveryActAndWriteNothing) {
    const std::string& key = GetParam().key;
    EXPECT_EQ(act("put", OfficeApp::sheets, "docs", key, "{}").error, "Bad record");
    // Get and del answer for a refused key as they would for a missing record; only the writing
    // acts report an error.
    EXPECT_EQ(act("get", OfficeApp::sheets, "docs", key).text(), "");
    EXPECT_EQ(act("del", OfficeApp::sheets, "docs", key).text(), "ok");
    EXPECT_EQ(act("srcBegin", OfficeApp::sheets, "", key).error, "Bad record");
    // Append and end fail as saves rather than as bad records.
    EXPECT_EQ(act("srcAppend", OfficeApp::sheets, "", key).error, "Could not save");
    EXPECT_EQ(act("srcEnd", OfficeApp::sheets, "", key).error, "Could not save");
    EXPECT_FALSE(store_->sourceURL(OfficeApp::sheets, key).has_value());
    EXPECT_TRUE(fileNames(storeFolder(OfficeApp::sheets, "docs")).empty());
    EXPECT_TRUE(fileNames(storeFolder(OfficeApp::sheets, "src")).empty());
}

// 200 characters is one too many, since 199 are stored; the file-name cases are refused by how
// long their keys encode, not by how many characters they have.
INSTANTIATE_TEST_SUITE_P(
    Keys, DocStoreRefusedKeys,
    ::testing::Values(RefusedKeyCase{"Empty", ""},
                      RefusedKeyCase{"Characters200", std::string(200, 'a')},
                      // Would make a file name longer than the file system's 255 bytes.
                      RefusedKeyCase{"NameTooLong", std::string(77, '.')},
                      RefusedKeyCase{"NonAsciiNameTooLong",
                                     [] {
                                         std::string key;
                                         // Thirty characters are far under the character limit,
                                         // but their 90 bytes encode to 270 bytes of name.
                                         for (int i = 0; i < 30; ++i) key += "\xE5\xB1\xA5";
                                         return key;
                                     }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocStoreRecords, KeysAtTheLimitsAreStored) {
    // Each dot encodes to three bytes, so 76 dots give 228 bytes of name against 231 for the
    // refused 77.
    for (const std::string& key : {std::string(199, 'a'), std::string(76, '.')}) {
        EXPECT_EQ(act("put", OfficeApp::doc, "docs", key, "[1]").text(), "ok") << key;
        EXPECT_EQ(act("get", OfficeApp::doc, "docs", key).text(), "[1]") << key;
    }
    EXPECT_EQ(fileNames(storeFolder(OfficeApp::doc, "docs")).size(), 2u);
}

TEST_F(DocStoreRecords, SharedStoreWorksWithAndWithoutAnApp) {
    EXPECT_EQ(act("put", std::nullopt, "kv", "theme", "\"dark\"").text(), "ok");
    // kv ignores the app: a record put without one is read back through slides.
    EXPECT_EQ(act("get", OfficeApp::slides, "kv", "theme").text(), "\"dark\"");
    // all answers a string holding a JSON array of the records; a value that is not a string would
    // show here as "<value: ...>".
    EXPECT_EQ(act("all", std::nullopt, "kv", "").text(), "[\"dark\"]");
    EXPECT_EQ(readFile(dataRoot_ / "kv" / "theme.json"), "\"dark\"");
}

// Without an app, all reports an unknown store and put a bad record, while get and del answer as
// they would for a missing record.
TEST_F(DocStoreRecords, OtherStoresNeedAnApp) {
    EXPECT_EQ(act("all", std::nullopt, "docs", "").error, "Unknown store");
    EXPECT_EQ(act("put", std::nullopt, "docs", "a", "{}").error, "Bad record");
    EXPECT_EQ(act("get", std::nullopt, "docs", "a").text(), "");
    EXPECT_EQ(act("del", std::nullopt, "docs", "a").text(), "ok");
}

TEST_F(DocStoreRecords, StoreOfAnotherAppIsRefused) {
    EXPECT_EQ(act("put", OfficeApp::video, "docs", "v1", "{}").text(), "ok");
    EXPECT_EQ(act("put", OfficeApp::doc, "items", "i1", "{}").error, "Bad record");
    EXPECT_EQ(act("all", OfficeApp::doc, "items", "").error, "Unknown store");
    // video owns "docs" but doc does not own "items", and the refused put leaves the owner's items
    // folder empty.
    EXPECT_TRUE(fileNames(storeFolder(OfficeApp::orb, "items")).empty());
}

struct OverrideCase {
    const char* name;
    Json app;
    std::string folderApp;
};

class DocStoreAppOverride : public DocStoreFixture,
                            public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(DocStoreAppOverride, BodyAppReplacesTheSenderOnlyWhenItNamesAnApp) {
    Json body = {
        {"act", "put"}, {"store", "docs"}, {"key", "x"}, {"json", "{}"}, {"app", GetParam().app}};
    EXPECT_EQ(call(body, OfficeApp::doc).text(), "ok");
    EXPECT_TRUE(std::filesystem::exists(dataRoot_ / GetParam().folderApp / "docs" / "x.json"));
}

// Only a string equal to an app's raw name switches the folder; "nope", "Sheets" and 3 leave the
// sender's doc in place without an error.
INSTANTIATE_TEST_SUITE_P(Apps, DocStoreAppOverride,
                         ::testing::Values(OverrideCase{"NamesAnApp", "sheets", "sheets"},
                                           OverrideCase{"NamesNoApp", "nope", "doc"},
                                           OverrideCase{"CaseDiffers", "Sheets", "doc"},
                                           OverrideCase{"NotText", 3, "doc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocStoreRecords, BodyAppGivesAccessToThatAppsStores) {
    Json put = {
        {"act", "put"}, {"store", "items"}, {"key", "i1"}, {"json", "{\"a\":1}"}, {"app", "orb"}};
    EXPECT_EQ(call(put, OfficeApp::doc).text(), "ok");
    // all honours the body's app as put does, so a page may list another app's store by naming
    // that app.
    Json all = {{"act", "all"}, {"store", "items"}, {"app", "orb"}};
    EXPECT_EQ(call(all, OfficeApp::doc).text(), "[{\"a\":1}]");
    // Without naming the app, the doc page may not reach the Library.
    EXPECT_EQ(act("all", OfficeApp::doc, "items", "").error, "Unknown store");
}

TEST_F(DocStoreRecords, AllListsEveryRecordInAnyOrder) {
    // An empty store lists as "[]"; the answers of the three puts below are not checked.
    EXPECT_EQ(act("all", OfficeApp::lumra, "assets", "").text(), "[]");
    act("put", OfficeApp::lumra, "assets", "a", R"({"id":"a"})");
    act("put", OfficeApp::lumra, "assets", "b", R"({"id":"b"})");
    act("put", OfficeApp::lumra, "assets", "c", "[1, 2]");
    EXPECT_THAT(listed(act("all", OfficeApp::lumra, "assets", "")),
                UnorderedElementsAre(R"({"id":"a"})", R"({"id":"b"})", "[1,2]"));
}

TEST_F(DocStoreRecords, AllLeavesOutWhatIsNoRecord) {
    auto folder = storeFolder(OfficeApp::pdf, "edits");
    // Of the nine entries made below only "good" is a record: empty text, unparsable JSON, a name
    // not ending in ".json", the .part and .vxtmp files, a directory, a leading byte order mark
    // and an embedded NUL are all left out.
    act("put", OfficeApp::pdf, "edits", "good", R"({"ok":true})");
    act("put", OfficeApp::pdf, "edits", "empty", "");
    // Damaged by something else: one bad file must not break the page's list.
    act("put", OfficeApp::pdf, "edits", "broken", R"({"ok":tr)");
    writeFile(folder / "notes.txt", R"({"txt":1})");
    writeFile(folder / "x.json.0123456789abcdef.part", R"({"part":1})");
    writeFile(folder / ".vxtmp-0123456789abcdef", R"({"tmp":1})");
    std::filesystem::create_directory(folder / "sub.json");
    // JSON to nlohmann on its own, but no page reads it, and inside the list it broke the text.
    writeFile(folder / "bom.json", "\xEF\xBB\xBF{\"bom\":1}");
    // The explicit length keeps the NUL and the bytes after it; a plain literal would stop at "2".
    writeFile(folder / "nul.json", std::string("2\0]x", 4));
    EXPECT_EQ(act("all", OfficeApp::pdf, "edits", "").text(), R"([{"ok":true}])");
    // The damaged record itself is still there for "get".
    EXPECT_EQ(act("get", OfficeApp::pdf, "edits", "broken").text(), R"({"ok":tr)");
}

// What a page's JSON.stringify writes for text with a lone UTF-16 surrogate is a record too.
TEST_F(DocStoreRecords, AllListsRecordsWithEscapedLoneSurrogates) {
    act("put", OfficeApp::pdf, "edits", "s", R"({"t":"a\ud800"})");
    // The listed element keeps the escape exactly as it was written.
    EXPECT_EQ(act("all", OfficeApp::pdf, "edits", "").text(), R"([{"t":"a\ud800"}])");
}

// A program killed in the middle of a write or a copy leaves its hidden temporary file; the next
// start removes those old enough, in every store folder and every folder beside them where kept
// downloads, videos and clips go, and leaves a running instance's alone.
TEST_F(DocStoreRecords, NewStoreRemovesOldTemporaryFilesOfKilledWrites) {
    // One second past kLeftoverAge, so every leftover is strictly older than the limit.
    const auto old = std::filesystem::file_time_type::clock::now() - DocStore::kLeftoverAge -
                     std::chrono::seconds(1);
    // The sweep reaches past the store folders into downloads and video files, and matches the
    // video temporary name with its extra part and its extension.
    const std::vector<std::filesystem::path> leftovers = {
        storeFolder(std::nullopt, "kv") / ".vxtmp-0123456789abcdef",
        storeFolder(OfficeApp::sheets, "books") / ".vxtmp-0123456789abcdef",
        storeFolder(OfficeApp::sheets, "src") / ".vxtmp-0123456789abcdef",
        dataRoot_ / "files" / "downloads" / ".vxtmp-0123456789abcdef",
        dataRoot_ / "video" / "files" / ".vxtmp-video-0123456789ab.mp4"};
    for (const auto& file : leftovers) {
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, "{\"cut");
        std::filesystem::last_write_time(file, old);
    }
    // Left with a fresh modification time, as a running instance's write would have, so it must
    // survive the sweep.
    const auto running = storeFolder(OfficeApp::doc, "docs") / ".vxtmp-abcdef0123456789";
    writeFile(running, "{\"cut");

    // A second store over the same root, made while the fixture's own store still lives, is the
    // one that sweeps.
    auto next = makeStore();
    // Acts run on the store's queue after the removal.
    call(Json{{"act", "all"}, {"store", "kv"}}, std::nullopt, next.get());
    for (const auto& file : leftovers) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(running));
}

TEST_F(DocStoreRecords, EmptyTextIsStoredAndReadBackEmpty) {
    EXPECT_EQ(act("put", OfficeApp::doc, "docs", "e", "").text(), "ok");
    // The empty record exists on disk and reads back empty, yet all leaves it out, as it does the
    // empty file in AllLeavesOutWhatIsNoRecord.
    EXPECT_TRUE(std::filesystem::exists(storeFolder(OfficeApp::doc, "docs") / "e.json"));
    EXPECT_EQ(act("get", OfficeApp::doc, "docs", "e").text(), "");
    EXPECT_EQ(act("all", OfficeApp::doc, "docs", "").text(), "[]");
}

TEST_F(DocStoreRecords, PutWithoutJsonTextIsABadRecord) {
    EXPECT_EQ(act("put", OfficeApp::doc, "docs", "a").error, "Bad record");
    Json numeric = {{"act", "put"}, {"store", "docs"}, {"key", "a"}, {"json", 5}};
    // Both a missing "json" and a number are refused, and no file is made for either.
    EXPECT_EQ(call(numeric, OfficeApp::doc).error, "Bad record");
    EXPECT_TRUE(fileNames(storeFolder(OfficeApp::doc, "docs")).empty());
}

TEST_F(DocStoreRecords, SecondPutReplacesTheFirstAndLeavesNoTemporaryFile) {
    act("put", OfficeApp::doc, "docs", "a", "first");
    EXPECT_EQ(act("put", OfficeApp::doc, "docs", "a", "second").text(), "ok");
    EXPECT_EQ(act("get", OfficeApp::doc, "docs", "a").text(), "second");
    // Only the final name is left, so the replacing write's temporary file is gone once put has
    // answered.
    EXPECT_THAT(fileNames(storeFolder(OfficeApp::doc, "docs")), UnorderedElementsAre("a.json"));
}

TEST_F(DocStoreRecords, DelRemovesTheRecordAndAnswersOkWhenThereIsNone) {
    act("put", OfficeApp::doc, "docs", "a", "{}");
    EXPECT_EQ(act("del", OfficeApp::doc, "docs", "a").text(), "ok");
    EXPECT_FALSE(std::filesystem::exists(storeFolder(OfficeApp::doc, "docs") / "a.json"));
    EXPECT_EQ(act("del", OfficeApp::doc, "docs", "a").text(), "ok");
    // Deleting from a store the app does not own also answers ok.
    EXPECT_EQ(act("del", OfficeApp::doc, "items", "a").text(), "ok");
}

TEST_F(DocStoreRecords, GetNeverFails) {
    EXPECT_EQ(act("get", OfficeApp::doc, "docs", "missing").text(), "");
    EXPECT_EQ(act("get", OfficeApp::doc, "items", "x").text(), "");
    std::filesystem::create_directory(storeFolder(OfficeApp::doc, "docs") / "dir.json");
    // A directory in the record's place reads as no record, not as an error.
    EXPECT_EQ(act("get", OfficeApp::doc, "docs", "dir").text(), "");
}

TEST_F(DocStoreRecords, GetRepairsBytesThatAreNotUtf8) {
    writeFile(storeFolder(OfficeApp::doc, "docs") / "bad.json", "\"a\xFF\"");
    // The byte 0xFF becomes U+FFFD, the three bytes EF BF BD in UTF-8, so the answer is valid
    // UTF-8.
    EXPECT_EQ(act("get", OfficeApp::doc, "docs", "bad").text(), "\"a\xEF\xBF\xBD\"");
}

TEST_F(DocStoreRecords, WriteFailureIsReportedWithItsReason) {
    // A store folder that went missing after start-up.
    std::filesystem::remove_all(storeFolder(OfficeApp::doc, "docs"));
    // Only the fixed prefix is matched, since the reason after it is the system's own error text.
    EXPECT_THAT(act("put", OfficeApp::doc, "docs", "a", "{}").error,
                ::testing::Optional(StartsWith("Could not save: ")));
}

struct UnknownActCase {
    const char* name;
    Json act;
};

class DocStoreUnknownActs : public DocStoreFixture,
                            public ::testing::WithParamInterface<UnknownActCase> {};

TEST_P(DocStoreUnknownActs, AnswerUnknownAction) {
    Json body = {{"store", "docs"}, {"key", "a"}};
    // A null parameter means the body carries no "act" at all.
    if (!GetParam().act.is_null()) body["act"] = GetParam().act;
    EXPECT_EQ(call(body, OfficeApp::doc).error, "Unknown action");
}

// Acts match exactly: a missing act, empty text, capitals, an unknown word and a number are all
// unknown.
INSTANTIATE_TEST_SUITE_P(Acts, DocStoreUnknownActs,
                         ::testing::Values(UnknownActCase{"Missing", nullptr},
                                           UnknownActCase{"Empty", ""},
                                           UnknownActCase{"Capitals", "GET"},
                                           UnknownActCase{"Other", "remove"},
                                           UnknownActCase{"NotText", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocStoreRecords, AnswersArriveOnTheMainQueueInArrivalOrder) {
    std::vector<std::string> answers;
    auto collect = [&answers](std::optional<Json> value, std::optional<std::string> error) {
        answers.push_back(error ? "error " + *error : value->get<std::string>());
    };
    // The replies only collect; nothing runs them until the main queue is pumped.
    store_->handle({{"act", "put"}, {"store", "docs"}, {"key", "a"}, {"json", "1"}}, OfficeApp::doc,
                   Reply(collect));
    store_->handle({{"act", "get"}, {"store", "docs"}, {"key", "a"}}, OfficeApp::doc,
                   Reply(collect));
    // A synchronous call waits for both acts; their answers still wait for the main queue.
    EXPECT_TRUE(store_->get(OfficeApp::doc, "docs", "missing") == std::nullopt);
    EXPECT_TRUE(answers.empty());
    main_.drain();
    // put's answer comes first and get already sees its record, so the acts ran in the order they
    // arrived.
    EXPECT_EQ(answers, (std::vector<std::string>{"ok", "1"}));
}

}  // namespace
}  // namespace vx::test
