/*
 * Tests the documents store each window reaches through the page bridge with "db" messages, rooted
 * at the data folder inside the fixture's temporary directory. The db helpers add the op field,
 * send from a given frame, by default the main frame at the view's current address, and wait until
 * the main queue delivers the answer. Which stores a call may use depends on the app of the
 * sending frame's page: stores in that app's folder under data, or the shared kv store for the
 * start page. Records are files named by the escaped key with a .json suffix.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BridgeFixture.h"
#include "content/DocStore.h"
#include "content/LocalScheme.h"
#include "core/Files.h"
#include "fakes/FakeSchemeTask.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

class DocumentsStoreTest : public BridgeFixture {
protected:
    // Sends a "db" call from `frame` and waits for its answer.
    std::shared_ptr<ReplyCapture> db(Json body, FrameInfo frame) {
        // Every helper call is a db operation; the caller supplies act, store, key and payload.
        body["op"] = "db";
        auto answer = send(*shown_.controller, std::move(body), std::move(frame));
        waitFor(answer);
        return answer;
    }
    std::shared_ptr<ReplyCapture> db(Json body) {
        // Reads the view's address at call time, so a test changes the sending app simply by
        // calling setUrl first.
        return db(std::move(body), mainFrame(viewOf(*shown_.controller).url()));
    }

    fs::path data() const { return folder_ / "data"; }
};

TEST_F(DocumentsStoreTest, EachWindowHasItsOwnStoreOverTheDataFolder) {
    auto other = show("vxoffice://app/doc/index.html");

    // Distinct store objects per window, yet both rooted at the same data folder, which the
    // shared-records test relies on.
    ASSERT_NE(shown_.controller->store(), nullptr);
    EXPECT_NE(shown_.controller->store(), other.controller->store());
    EXPECT_EQ(shown_.controller->store()->root(), data());
}

TEST_F(DocumentsStoreTest, AnswersOnTheMainQueueOnly) {
    // Sent without waiting so the answer count can be read before and after the main queue runs; a
    // key never written comes back as an empty string.
    auto answer = send(Json{{"op", "db"}, {"act", "get"}, {"store", "kv"}, {"key", "k"}});

    // Nothing reaches the page before the main queue runs, whatever the store's thread did.
    EXPECT_EQ(answer->answers, 0);
    waitFor(answer);
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->value, Json(""));
}

TEST_F(DocumentsStoreTest, PutThenGetRoundTripsWithTheSenderApp) {
    // Sent from the doc page, so the record lands under doc/docs with the key's space, parentheses
    // and dot percent-escaped; the stored JSON text comes back unchanged, non-ASCII included, and
    // all returns one string containing it.
    auto put = db({{"act", "put"},
                   {"store", "docs"},
                   {"key", "Letter (final).docx"},
                   {"json", R"({"id":"x","html":"<p>é</p>"})"}});
    auto got = db({{"act", "get"}, {"store", "docs"}, {"key", "Letter (final).docx"}});
    auto all = db({{"act", "all"}, {"store", "docs"}});

    EXPECT_EQ(put->value, Json("ok"));
    EXPECT_TRUE(fs::exists(data() / "doc" / "docs" / "Letter%20%28final%29%2Edocx.json"));
    EXPECT_EQ(got->value, Json(R"({"id":"x","html":"<p>é</p>"})"));
    ASSERT_TRUE(all->value && all->value->is_string());
    EXPECT_NE(all->value->get<std::string>().find(R"({"id":"x","html":"<p>é</p>"})"),
              std::string::npos);
}

TEST_F(DocumentsStoreTest, StoresTheSenderAppMayNotUseAreRefused) {
    // books belongs to another app and is refused as a bad record; a store name holding a path
    // step is not a known store at all.
    auto books = db({{"act", "put"}, {"store", "books"}, {"key", "b1"}, {"json", "{}"}});
    auto unknown = db({{"act", "all"}, {"store", "../kv"}});

    EXPECT_EQ(books->error, "Bad record");
    EXPECT_EQ(unknown->error, "Unknown store");
}

TEST_F(DocumentsStoreTest, AnInnerFrameIsServedWithItsOwnPagesApp) {
    // The inner frame's own address selects the sheets app, whatever the window's main page is, so
    // books is allowed and written under sheets.
    const auto sheetsFrame = innerFrame("vxoffice://app/sheets/embed.html");

    auto put =
        db({{"act", "put"}, {"store", "books"}, {"key", "b1"}, {"json", "[1]"}}, sheetsFrame);

    EXPECT_EQ(put->value, Json("ok"));
    EXPECT_EQ(readWholeFile(data() / "sheets" / "books" / "b1.json"), "[1]");
}

TEST_F(DocumentsStoreTest, TheStartPageHasOnlyTheSharedKeyValueStore) {
    // At the start page only kv is open, stored directly under data, and naming another app in the
    // call does not widen access.
    viewOf(*shown_.controller).setUrl("vxoffice://app/index.html");

    auto kv = db({{"act", "put"}, {"store", "kv"}, {"key", "theme"}, {"json", "\"dark\""}});
    auto docs = db({{"act", "all"}, {"store", "docs"}});
    auto named = db({{"act", "all"}, {"store", "docs"}, {"app", "orb"}});

    EXPECT_EQ(kv->value, Json("ok"));
    EXPECT_EQ(readWholeFile(data() / "kv" / "theme.json"), "\"dark\"");
    EXPECT_EQ(docs->error, "Unknown store");
    EXPECT_EQ(named->error, "Unknown store");  // orb has no "docs"
}

TEST_F(DocumentsStoreTest, TwoWindowsSeeTheSameRecords) {
    auto other = show("vxoffice://app/doc/index.html");

    // Written through one window and read through the other: both stores see the same files.
    db({{"act", "put"}, {"store", "docs"}, {"key", "shared"}, {"json", "{\"v\":1}"}});
    auto answer = send(*other.controller,
                       Json{{"op", "db"}, {"act", "get"}, {"store", "docs"}, {"key", "shared"}},
                       mainFrame("vxoffice://app/doc/index.html"));
    waitFor(answer);

    EXPECT_EQ(answer->value, Json("{\"v\":1}"));
}

// The window's scheme server finds source blobs in the window's own store.
TEST_F(DocumentsStoreTest, SourceBlobsWrittenThroughTheBridgeAreServedByTheScheme) {
    // A source blob is begun, appended in two base64 pieces and ended under one key; the scheme
    // request for that key in the sheets app must then answer 200 with the decoded pieces joined
    // in order.
    viewOf(*shown_.controller).setUrl("vxoffice://app/sheets/editor.html?id=k1");
    db({{"act", "srcBegin"}, {"key", "k1"}});
    db({{"act", "srcAppend"}, {"key", "k1"}, {"b64", "QUJD"}});
    db({{"act", "srcAppend"}, {"key", "k1"}, {"b64", "REVG"}});
    auto end = db({{"act", "srcEnd"}, {"key", "k1"}});
    ASSERT_EQ(end->value, Json("ok"));

    auto task = std::make_shared<FakeSchemeTask>("vxoffice://app/__vx/src?app=sheets&key=k1");
    shown_.controller->scheme()->start(task);
    // The answer may finish on a later queue turn, so the queue runs until the task ends; runUntil
    // returning false means it never did.
    ASSERT_TRUE(platform_.queue().runUntil([&] { return task->ended(); }));

    EXPECT_EQ(task->status, 200);
    EXPECT_EQ(task->body(), "ABCDEF");
}

TEST_F(DocumentsStoreTest, ShowingAWindowSeedsTheSamplesOnce) {
    // Nothing is sent here: showing the fixture's window already set the samples flag and wrote
    // the welcome sample into the doc app's docs store.
    EXPECT_TRUE(settings_.getBool(DocStore::kSamplesSettingKey));
    EXPECT_TRUE(fs::exists(data() / "doc" / "docs" / "sample-welcome.json"));
}

}  // namespace
}  // namespace vx::test
