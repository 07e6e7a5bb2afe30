/*
 * Tests the direct put, get and remove calls of the document store, and how they line up with page
 * acts sent through handle. A record is written as compact JSON to a file named by its id, or by k
 * when no id key is present, in one of the app's allowed stores. The cases cover refused puts, a
 * disk refusing a write, get returning only objects, removal, ordering against a queued page act,
 * and a reader during replacement.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DocStoreFixture.h"

namespace vx::test {
namespace {

using DocStoreSync = DocStoreFixture;

TEST_F(DocStoreSync, PutWritesCompactJsonUnderTheId) {
    // With both present, id names the file, not k.
    Json record = {{"id", "v1"}, {"k", "other"}, {"name", "clip"}, {"size", 12}};
    EXPECT_TRUE(store_->put(OfficeApp::video, "docs", record));
    auto file = storeFolder(OfficeApp::video, "docs") / "v1.json";
    // Compared byte for byte with compactJson, so put adds no spaces or newline.
    EXPECT_EQ(readFile(file), compactJson(record));
    EXPECT_EQ(store_->get(OfficeApp::video, "docs", "v1"), record);
}

// With no id key, k names the file.
TEST_F(DocStoreSync, PutUsesKWhenThereIsNoId) {
    store_->put(OfficeApp::orb, "items", {{"k", "l1"}, {"title", "x"}});
    EXPECT_TRUE(std::filesystem::exists(storeFolder(OfficeApp::orb, "items") / "l1.json"));
}

struct IgnoredPutCase {
    const char* name;
    std::optional<OfficeApp> app;
    std::string store;
    Json record;
};

class DocStoreIgnoredPuts : public DocStoreFixture,
                            public ::testing::WithParamInterface<IgnoredPutCase> {};

TEST_P(DocStoreIgnoredPuts, WriteNothing) {
    // After a refused put, every allowed store of every app is checked, so a record written under
    // any wrong name or folder would be caught.
    EXPECT_FALSE(store_->put(GetParam().app, GetParam().store, GetParam().record));
    for (const auto& [app, stores] : DocStore::allowedStores()) {
        for (const auto& store : stores) {
            EXPECT_TRUE(fileNames(storeFolder(app, store)).empty()) << rawValue(app) << store;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, DocStoreIgnoredPuts,
    ::testing::Values(
        // A present "id" is never passed over for "k".
        IgnoredPutCase{"NumericIdWithTextK", OfficeApp::files, "docs", {{"id", 7}, {"k", "x"}}},
        IgnoredPutCase{"NullId", OfficeApp::files, "docs", {{"id", nullptr}}},
        IgnoredPutCase{"NoKey", OfficeApp::files, "docs", {{"name", "x"}}},
        IgnoredPutCase{"EmptyId", OfficeApp::files, "docs", {{"id", ""}}},
        IgnoredPutCase{"StoreNotAllowed", OfficeApp::doc, "items", {{"id", "x"}}},
        IgnoredPutCase{"NoApp", std::nullopt, "docs", {{"id", "x"}}},
        IgnoredPutCase{"NotAnObject", OfficeApp::files, "docs", Json::array({"id", "x"})}),
    [](const auto& info) { return std::string(info.param.name); });

// A write the disk refuses is reported, so that callers do not claim it was made.
TEST_F(DocStoreSync, PutReportsAFailedWrite) {
    // A directory at the record's path makes the write fail; put returns false and the directory
    // stays.
    auto folder = storeFolder(OfficeApp::files, "docs");
    std::filesystem::create_directories(folder / "blocked.json");
    EXPECT_FALSE(store_->put(OfficeApp::files, "docs", {{"id", "blocked"}}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocked.json"));
}

// A list, broken JSON, an empty file and a missing file all give nothing. An object is also
// refused when asked for from doc's items, a store doc may not use.
TEST_F(DocStoreSync, GetGivesOnlyObjects) {
    auto folder = storeFolder(OfficeApp::files, "docs");
    writeFile(folder / "list.json", "[1,2]");
    writeFile(folder / "broken.json", "{\"a\":");
    writeFile(folder / "empty.json", "");
    writeFile(folder / "object.json", "{\"a\":1}");
    EXPECT_EQ(store_->get(OfficeApp::files, "docs", "list"), std::nullopt);
    EXPECT_EQ(store_->get(OfficeApp::files, "docs", "broken"), std::nullopt);
    EXPECT_EQ(store_->get(OfficeApp::files, "docs", "empty"), std::nullopt);
    EXPECT_EQ(store_->get(OfficeApp::files, "docs", "missing"), std::nullopt);
    EXPECT_EQ(store_->get(OfficeApp::doc, "items", "object"), std::nullopt);
    EXPECT_EQ(store_->get(OfficeApp::files, "docs", "object"), Json({{"a", 1}}));
}

TEST_F(DocStoreSync, RemoveDeletesTheRecord) {
    store_->put(OfficeApp::files, "docs", {{"id", "dl1"}});
    // Removing again, or with an empty key, must simply return.
    store_->remove(OfficeApp::files, "docs", "dl1");
    EXPECT_FALSE(std::filesystem::exists(storeFolder(OfficeApp::files, "docs") / "dl1.json"));
    store_->remove(OfficeApp::files, "docs", "dl1");
    store_->remove(OfficeApp::files, "docs", "");
}

// The put act goes through handle and its reply waits until main_ is drained. Still, the direct
// put that follows wins, so the act's write came first and only its answer is delayed.
TEST_F(DocStoreSync, WritesAreOrderedWithThePagesActs) {
    auto answered = std::make_shared<bool>(false);
    store_->handle({{"act", "put"}, {"store", "docs"}, {"key", "v1"}, {"json", "{\"from\":1}"}},
                   OfficeApp::video, Reply([answered](auto, auto) { *answered = true; }));
    store_->put(OfficeApp::video, "docs", {{"id", "v1"}, {"from", 2}});
    EXPECT_EQ(store_->get(OfficeApp::video, "docs", "v1"), Json({{"id", "v1"}, {"from", 2}}));
    main_.drain();
    EXPECT_TRUE(*answered);
}

TEST_F(DocStoreSync, ReaderNeverSeesAHalfWrittenRecord) {
    // Another window's store reads while this one keeps replacing a large record.
    auto readerStore = makeStore();
    // Each round holds about one mebibyte of a single letter, picked by the round modulo 26.
    auto bigRecord = [](int round) {
        return Json{
            {"id", "big"}, {"round", round}, {"text", std::string(1 << 20, 'a' + round % 26)}};
    };
    store_->put(OfficeApp::doc, "docs", bigRecord(0));

    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::atomic<int> unreadable = 0;
    // The reader uses a second store and counts every get that gives nothing.
    std::thread reader([&] {
        while (!done || reads == 0) {
            if (!readerStore->get(OfficeApp::doc, "docs", "big")) ++unreadable;
            ++reads;
        }
    });
    for (int round = 1; round <= 30; ++round) store_->put(OfficeApp::doc, "docs", bigRecord(round));
    done = true;
    reader.join();
    EXPECT_EQ(unreadable, 0) << "of " << reads << " reads";
    EXPECT_EQ(store_->get(OfficeApp::doc, "docs", "big"), bigRecord(30));
    // Only big.json remains, so replacing it leaves no temporary file behind.
    EXPECT_EQ(fileNames(storeFolder(OfficeApp::doc, "docs")), std::vector<std::string>{"big.json"});
}

}  // namespace
}  // namespace vx::test
