/*
 * Tests chunked blob writing in the document store through the srcBegin, srcAppend and srcEnd
 * acts, each sent with op db and a key. A sequence begun by one store collects base64 chunks in a
 * part file in the app's src store. srcEnd then puts the result in place as key.json, holding k
 * and the joined b64, the path sourceURL gives. The cases cover key escaping, restarts, acts out
 * of order, apps without a src store, disk failures, two stores on one key and readers during
 * replacement. Error texts are compared exactly as the page receives them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "DocStoreFixture.h"

namespace vx::test {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::Optional;
using ::testing::StartsWith;

const std::string kAbc = "QUJD";  // base64 of ABC
const std::string kDef = "REVG";  // base64 of DEF

// Builds the exact compact bytes of a finished blob, k before b64 with no spaces. The key goes in
// unescaped, so this is only used with plain keys.
std::string blobBytes(const std::string& key, const std::string& b64) {
    return "{\"k\":\"" + key + "\",\"b64\":\"" + b64 + "\"}";
}

class DocStoreSources : public DocStoreFixture {
protected:
    // b64 is added only when given, so a test can send an append with no text. target is passed on
    // to call so that acts can go to a second store.
    PageAnswer src(const std::string& act, std::optional<OfficeApp> app, const std::string& key,
                   std::optional<std::string> b64 = std::nullopt, DocStore* target = nullptr) {
        Json body = {{"op", "db"}, {"act", act}, {"key", key}};
        if (b64) body["b64"] = *b64;
        return call(std::move(body), app, target);
    }

    // A whole sequence; true when every act answered "ok".
    bool writeBlob(OfficeApp app, const std::string& key, const std::vector<std::string>& chunks,
                   DocStore* target = nullptr) {
        // ok sits on the right of each && so that a failed act never skips the remaining appends
        // and the final srcEnd.
        bool ok = src("srcBegin", app, key, std::nullopt, target).text() == "ok";
        for (const auto& chunk : chunks) {
            ok = src("srcAppend", app, key, chunk, target).text() == "ok" && ok;
        }
        return src("srcEnd", app, key, std::nullopt, target).text() == "ok" && ok;
    }

    std::filesystem::path srcFolder(OfficeApp app) const { return storeFolder(app, "src"); }
};

// The two four-character chunks are joined as text, QUJD then REVG giving QUJDREVG.
TEST_F(DocStoreSources, ChunksMakeTheExactBlobFileThatSourceURLFinds) {
    EXPECT_EQ(src("srcBegin", OfficeApp::sheets, "k1").text(), "ok");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kAbc).text(), "ok");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kDef).text(), "ok");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1").text(), "ok");

    auto blob = srcFolder(OfficeApp::sheets) / "k1.json";
    EXPECT_EQ(readFile(blob), R"({"k":"k1","b64":"QUJDREVG"})");
    EXPECT_EQ(store_->sourceURL(OfficeApp::sheets, "k1"), blob);
    // The part file became the blob: nothing else is left in the folder.
    EXPECT_THAT(fileNames(srcFolder(OfficeApp::sheets)), ElementsAre("k1.json"));
}

// The key is JSON-escaped inside the file and percent-encoded in the file name: the quote becomes
// %22 and the backslash %5C.
TEST_F(DocStoreSources, KeyWithQuoteAndBackslashIsEscapedInsideAndEncodedOutside) {
    const std::string key = R"(a"b\c)";
    ASSERT_TRUE(writeBlob(OfficeApp::files, key, {kAbc}));
    auto blob = srcFolder(OfficeApp::files) / "a%22b%5Cc.json";
    EXPECT_EQ(readFile(blob), R"({"k":"a\"b\\c","b64":"QUJD"})");
    EXPECT_EQ(store_->sourceURL(OfficeApp::files, key), blob);
    auto parsed = parseJson(readFile(blob));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->at("k"), key);
}

// A begin and end with no append still write a blob whose b64 is the empty string.
TEST_F(DocStoreSources, EndWithoutChunksGivesAnEmptyValue) {
    ASSERT_TRUE(writeBlob(OfficeApp::pdf, "k1", {}));
    EXPECT_EQ(readFile(srcFolder(OfficeApp::pdf) / "k1.json"), blobBytes("k1", ""));
}

// The second srcBegin drops the chunk already appended, so only DEF remains.
TEST_F(DocStoreSources, BeginTwiceStartsOverFromEmpty) {
    src("srcBegin", OfficeApp::slides, "k1");
    src("srcAppend", OfficeApp::slides, "k1", kAbc);
    EXPECT_EQ(src("srcBegin", OfficeApp::slides, "k1").text(), "ok");
    src("srcAppend", OfficeApp::slides, "k1", kDef);
    EXPECT_EQ(src("srcEnd", OfficeApp::slides, "k1").text(), "ok");
    EXPECT_EQ(readFile(srcFolder(OfficeApp::slides) / "k1.json"), blobBytes("k1", kDef));
}

// Append and end fail when no sequence is open, and a finished sequence no longer counts as open;
// the blob written by it stays as it was.
TEST_F(DocStoreSources, AppendAndEndNeedAnOpenSequence) {
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kAbc).error, "Could not save");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1").error, "Could not save");
    ASSERT_TRUE(writeBlob(OfficeApp::sheets, "k1", {kAbc}));
    // The sequence ended with the first srcEnd.
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kDef).error, "Could not save");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1").error, "Could not save");
    EXPECT_EQ(readFile(srcFolder(OfficeApp::sheets) / "k1.json"), blobBytes("k1", kAbc));
}

// A missing b64 and a numeric b64 are both refused, yet the sequence stays open and the next valid
// chunk is still kept.
TEST_F(DocStoreSources, AppendWithoutTextIsRefusedAndTheSequenceGoesOn) {
    src("srcBegin", OfficeApp::sheets, "k1");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1").error, "Could not save");
    Json numeric = {{"act", "srcAppend"}, {"key", "k1"}, {"b64", 12}};
    EXPECT_EQ(call(numeric, OfficeApp::sheets).error, "Could not save");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kAbc).text(), "ok");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1").text(), "ok");
    EXPECT_EQ(readFile(srcFolder(OfficeApp::sheets) / "k1.json"), blobBytes("k1", kAbc));
}

struct NoSourceStoreCase {
    const char* name;
    std::optional<OfficeApp> app;
};

class DocStoreWithoutSources : public DocStoreSources,
                               public ::testing::WithParamInterface<NoSourceStoreCase> {};

// For doc, orb and no app, srcBegin answers Bad record. Append and end answer Could not save, as
// no sequence could be open. sourceURL gives nothing.
TEST_P(DocStoreWithoutSources, RefuseEveryBlobAct) {
    auto app = GetParam().app;
    EXPECT_EQ(src("srcBegin", app, "k1").error, "Bad record");
    EXPECT_EQ(src("srcAppend", app, "k1", kAbc).error, "Could not save");
    EXPECT_EQ(src("srcEnd", app, "k1").error, "Could not save");
    EXPECT_FALSE(store_->sourceURL(app, "k1").has_value());
}

INSTANTIATE_TEST_SUITE_P(Apps, DocStoreWithoutSources,
                         ::testing::Values(NoSourceStoreCase{"Doc", OfficeApp::doc},
                                           NoSourceStoreCase{"Orb", OfficeApp::orb},
                                           NoSourceStoreCase{"NoApp", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// The acts are sent for doc with the stores docs and kv in the body, yet the blob lands in the
// files app's src folder: the body's store does not redirect it.
TEST_F(DocStoreSources, UseTheAppsSourceStoreWhateverTheBodySays) {
    Json begin = {{"act", "srcBegin"}, {"key", "k1"}, {"store", "docs"}, {"app", "files"}};
    EXPECT_EQ(call(begin, OfficeApp::doc).text(), "ok");
    Json end = {{"act", "srcEnd"}, {"key", "k1"}, {"store", "kv"}, {"app", "files"}};
    EXPECT_EQ(call(end, OfficeApp::doc).text(), "ok");
    EXPECT_THAT(fileNames(srcFolder(OfficeApp::files)), ElementsAre("k1.json"));
}

// The path is only computed: the space becomes %20 and no file has to exist.
TEST_F(DocStoreSources, SourceURLDoesNotLookAtTheDisk) {
    EXPECT_EQ(store_->sourceURL(OfficeApp::files, "never written"),
              srcFolder(OfficeApp::files) / "never%20written.json");
}

// While a new sequence is open, k1.json still holds the old blob. The part file sits beside it as
// k1.json, a suffix, then .part, and the test expects it second in fileNames. The all act on src
// lists only the finished blob.
TEST_F(DocStoreSources, OldBlobStaysWholeUntilTheNewOneIsComplete) {
    ASSERT_TRUE(writeBlob(OfficeApp::sheets, "k1", {kAbc}));
    src("srcBegin", OfficeApp::sheets, "k1");
    src("srcAppend", OfficeApp::sheets, "k1", kDef);
    auto blob = srcFolder(OfficeApp::sheets) / "k1.json";
    EXPECT_EQ(readFile(blob), blobBytes("k1", kAbc));
    // The part file is this store's own and is never listed as a record.
    auto names = fileNames(srcFolder(OfficeApp::sheets));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_THAT(names[1], StartsWith("k1.json."));
    EXPECT_TRUE(names[1].ends_with(".part"));
    EXPECT_EQ(act("all", OfficeApp::sheets, "src", "").text(), "[" + blobBytes("k1", kAbc) + "]");
    src("srcEnd", OfficeApp::sheets, "k1");
    EXPECT_EQ(readFile(blob), blobBytes("k1", kDef));
}

// Makes writes past `bytes` fail for the whole process, as on a full disk; works as root too.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // process. Only the soft limit is lowered, and the destructor puts back the saved limit and
    // handler.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

TEST_F(DocStoreSources, FailedChunkIsReportedAndKeepsTheStoredBlob) {
    ASSERT_TRUE(writeBlob(OfficeApp::sheets, "k1", {kAbc}));
    ASSERT_EQ(src("srcBegin", OfficeApp::sheets, "k1").text(), "ok");
    {
        // The 64-byte limit makes the 4096-character chunk fail; the limit is lifted again at the
        // end of the block.
        FileSizeLimit limit(64);
        EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", std::string(4096, 'A')).error,
                  "Could not save");
    }
    // Once a chunk is lost the sequence cannot make a whole blob any more.
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kDef).error, "Could not save");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1").error, "Could not save");
    // The old blob survives and the failed part file is gone from the folder.
    EXPECT_EQ(readFile(srcFolder(OfficeApp::sheets) / "k1.json"), blobBytes("k1", kAbc));
    EXPECT_THAT(fileNames(srcFolder(OfficeApp::sheets)), ElementsAre("k1.json"));
    // A new sequence works again.
    EXPECT_TRUE(writeBlob(OfficeApp::sheets, "k1", {kDef}));
    EXPECT_EQ(readFile(srcFolder(OfficeApp::sheets) / "k1.json"), blobBytes("k1", kDef));
}

// A directory with a file inside holds the blob's name, so the finished part file cannot take its
// place. The error adds a detail after the prefix, and the directory's content is kept.
TEST_F(DocStoreSources, BlobThatCannotBeMovedIntoPlaceIsReported) {
    // Something that is not a file sits where the blob goes.
    auto blob = srcFolder(OfficeApp::sheets) / "k1.json";
    std::filesystem::create_directory(blob);
    writeFile(blob / "keep", "x");
    ASSERT_EQ(src("srcBegin", OfficeApp::sheets, "k1").text(), "ok");
    EXPECT_THAT(src("srcEnd", OfficeApp::sheets, "k1").error,
                Optional(StartsWith("Could not save: ")));
    EXPECT_EQ(readFile(blob / "keep"), "x");
}

// Each store keeps its own part file for the same key, so interleaved appends never mix. The first
// end gives ABC twice, the second store's end replaces it with DEF alone, and no part file is
// left.
TEST_F(DocStoreSources, TwoStoresWritingOneSourceEachMakeAWholeBlob) {
    auto other = makeStore();
    auto blob = srcFolder(OfficeApp::sheets) / "k1.json";
    EXPECT_EQ(src("srcBegin", OfficeApp::sheets, "k1").text(), "ok");
    EXPECT_EQ(src("srcBegin", OfficeApp::sheets, "k1", std::nullopt, other.get()).text(), "ok");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kAbc).text(), "ok");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kDef, other.get()).text(), "ok");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kAbc).text(), "ok");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1").text(), "ok");
    EXPECT_EQ(readFile(blob), blobBytes("k1", kAbc + kAbc));
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1", std::nullopt, other.get()).text(), "ok");
    EXPECT_EQ(readFile(blob), blobBytes("k1", kDef));
    EXPECT_THAT(fileNames(srcFolder(OfficeApp::sheets)), ElementsAre("k1.json"));
}

// Acts from a store that did not begin the sequence are refused and do not close it: the store
// that began it can still end it.
TEST_F(DocStoreSources, SequenceBelongsToTheStoreThatBeganIt) {
    auto other = makeStore();
    src("srcBegin", OfficeApp::sheets, "k1");
    EXPECT_EQ(src("srcAppend", OfficeApp::sheets, "k1", kAbc, other.get()).error, "Could not save");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1", std::nullopt, other.get()).error,
              "Could not save");
    EXPECT_EQ(src("srcEnd", OfficeApp::sheets, "k1").text(), "ok");
}

// The reader loops until writing is done and it has read at least once. Anything other than one of
// the two whole blobs counts as bad, showing the blob is replaced whole and never written in
// place. The 40 rounds alternate B and A fills.
TEST_F(DocStoreSources, ReaderAlwaysFindsAWholeBlobWhileItIsReplaced) {
    const std::string first = blobBytes("k1", std::string(65536, 'A'));
    const std::string second = blobBytes("k1", std::string(65536, 'B'));
    ASSERT_TRUE(writeBlob(OfficeApp::sheets, "k1", {std::string(65536, 'A')}));
    auto blob = srcFolder(OfficeApp::sheets) / "k1.json";

    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::atomic<int> bad = 0;
    std::thread reader([&] {
        while (!done || reads == 0) {
            std::string bytes = readFile(blob);
            if (bytes != first && bytes != second) ++bad;
            ++reads;
        }
    });
    for (int round = 0; round < 40; ++round) {
        char fill = round % 2 == 0 ? 'B' : 'A';
        EXPECT_TRUE(writeBlob(OfficeApp::sheets, "k1", {std::string(65536, fill)}));
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_THAT(readFile(blob), AnyOf(first, second));
}

}  // namespace
}  // namespace vx::test
