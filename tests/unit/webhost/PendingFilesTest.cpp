/*
 * Tests the list of pending incoming files. pendingItem matches a record to an app by the
 * extension of its "name", pendingFiles filters the list for one app, and removePending drops an
 * app's records. It also tests the bridge ops that use context_.pendingIncoming: pendingFiles,
 * clearPending, pickFile and nextPending. The ops tests set the sender's page URL to choose the
 * app, then check the answer and the list afterwards; the list is shared fixture state that only
 * clearPending and nextPending change.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BridgeFixture.h"
#include "webhost/IncomingFiles.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes any Json, so a test can also build records whose name is not a string.
Json named(const Json& name) {
    return Json{{"name", name}};
}

// --- The list functions -----------------------------------------------------------------------

struct BelongsCase {
    Json record;
    std::optional<OfficeApp> app;
};

class PendingItemTest : public ::testing::TestWithParam<BelongsCase> {};

// Each record is checked against every app, so a case with an app must match that app and no
// other, and a nullopt case must match none.
TEST_P(PendingItemTest, BelongsToTheAppOfItsNamesExtension) {
    for (auto app : kAllOfficeApps) {
        EXPECT_EQ(pendingItem(GetParam().record, app), GetParam().app == app)
            << GetParam().record << " " << rawValue(app);
    }
}

// The extension after the last dot decides the app, and its case does not matter. A trailing
// extension that is not an app's extension ("a.docx.exe"), a name with no stem (".docx") or no
// extension, an empty or non-string name, a record with no name, and a bare string all match no
// app.
INSTANTIATE_TEST_SUITE_P(Records, PendingItemTest,
                         ::testing::Values(BelongsCase{named("a.docx"), OfficeApp::doc},
                                           BelongsCase{named("Q1 plan.XLSX"), OfficeApp::sheets},
                                           BelongsCase{named("deck.final.pptx"), OfficeApp::slides},
                                           BelongsCase{named("page.vxl"), OfficeApp::lumra},
                                           BelongsCase{named("a.docx.exe"), std::nullopt},
                                           BelongsCase{named("docx"), std::nullopt},
                                           BelongsCase{named(".docx"), std::nullopt},
                                           BelongsCase{named("a."), std::nullopt},
                                           BelongsCase{named(""), std::nullopt},
                                           BelongsCase{named(5), std::nullopt},
                                           BelongsCase{Json::object(), std::nullopt},
                                           BelongsCase{Json("a.docx"), std::nullopt}));

// 3.txt goes with doc and 4.csv with sheets, beyond the cases checked above; matches keep the
// list's order, and a nullopt app gets an empty list.
TEST(PendingList, FilesForAnAppKeepTheListOrderAndNoAppHasNone) {
    const std::vector<Json> pending = {named("1.docx"), named("2.xlsx"), named("3.txt"),
                                       named("4.csv")};

    EXPECT_THAT(pendingFiles(pending, OfficeApp::doc),
                ElementsAre(named("1.docx"), named("3.txt")));
    EXPECT_THAT(pendingFiles(pending, OfficeApp::sheets),
                ElementsAre(named("2.xlsx"), named("4.csv")));
    EXPECT_THAT(pendingFiles(pending, std::nullopt), IsEmpty());
}

// The doc files 1.docx and 4.txt are removed; 3.zzz matches no app and stays with the others in
// their order.
TEST(PendingList, RemovingAnAppsFilesKeepsTheOrderOfTheRest) {
    std::vector<Json> pending = {named("1.docx"), named("2.xlsx"), named("3.zzz"), named("4.txt"),
                                 named("5.pdf")};

    removePending(pending, OfficeApp::doc);

    EXPECT_THAT(pending, ElementsAre(named("2.xlsx"), named("3.zzz"), named("5.pdf")));
}

// --- The ops ----------------------------------------------------------------------------------

class PendingOpsTest : public BridgeFixture {
protected:
    // Three records by default: one for doc, one for sheets, and a .txt that the list functions
    // give to doc.
    PendingOpsTest() {
        context_.pendingIncoming = {record("a.docx"), record("b.xlsx"), record("c.txt")};
    }

    // Moves the sender to pageUrl first, because the sender's page picks which records are
    // answered.
    Json pendingFilesAnswer(const std::string& pageUrl) {
        viewOf(*shown_.controller).setUrl(pageUrl);
        auto answer = send(Json{{"op", "pendingFiles"}});
        // The answer is JSON text, not a parsed value.
        if (!answer->value || !answer->value->is_string()) return nullptr;
        // The answer is parsed so it can be compared with a Json array.
        return Json::parse(answer->value->get<std::string>());
    }
};

// The fixture's default sender gets a.docx and c.txt as compact JSON text. Reading does not take
// the records off the list, which still holds 3. A sheets page gets b.xlsx, and a video page gets
// an empty array.
TEST_F(PendingOpsTest, PendingFilesIsTheSenderAppsRecordsAsCompactText) {
    auto answer = send(Json{{"op", "pendingFiles"}});

    ASSERT_TRUE(answer->value);
    EXPECT_EQ(*answer->value, compactJson(Json::array({record("a.docx"), record("c.txt")})));
    EXPECT_EQ(context_.pendingIncoming.size(), 3u);
    EXPECT_EQ(pendingFilesAnswer("vxoffice://app/sheets/index.html"),
              Json::array({record("b.xlsx")}));
    EXPECT_EQ(pendingFilesAnswer("vxoffice://app/video/index.html"), Json::array());
}

TEST_F(PendingOpsTest, TheStartPageHasNoSenderAppSoNoFiles) {
    viewOf(*shown_.controller).setUrl("vxoffice://app/index.html");

    // The answer is the text "[]", not an empty Json array.
    EXPECT_EQ(send(Json{{"op", "pendingFiles"}})->value, Json("[]"));
}

// The default sender's a.docx and c.txt are dropped; the answer is the count left, 1.
TEST_F(PendingOpsTest, ClearPendingDropsTheSenderAppsRecordsAndAnswersHowManyAreLeft) {
    auto answer = send(Json{{"op", "clearPending"}});

    EXPECT_EQ(answer->value, Json(1));
    EXPECT_THAT(context_.pendingIncoming, ElementsAre(record("b.xlsx")));
}

// From the start page every record goes, so the answer is 0.
TEST_F(PendingOpsTest, ClearPendingFromTheStartPageEmptiesTheWholeList) {
    viewOf(*shown_.controller).setUrl("vxoffice://app/index.html");

    auto answer = send(Json{{"op", "clearPending"}});

    EXPECT_EQ(answer->value, Json(0));
    EXPECT_THAT(context_.pendingIncoming, IsEmpty());
}

// From an embedded frame pendingFiles answers "[]" and clearPending answers "ok", and all three
// records stay.
TEST_F(PendingOpsTest, FromAnInnerFrameTheWindowWideOpsDoNothing) {
    const auto frame = innerFrame("vxoffice://app/doc/index.html");

    auto files = send(*shown_.controller, Json{{"op", "pendingFiles"}}, frame);
    auto clear = send(*shown_.controller, Json{{"op", "clearPending"}}, frame);

    EXPECT_EQ(files->value, Json("[]"));
    EXPECT_EQ(clear->value, Json("ok"));
    EXPECT_EQ(context_.pendingIncoming.size(), 3u);
}

TEST_F(PendingOpsTest, PickFileShowsThePickerAndAnswersAtOnce) {
    auto answer = send(Json{{"op", "pickFile"}});

    // Answered while the picker is still open: picked files come through the import instead.
    EXPECT_EQ(answer->value, Json("ok"));
    // Exactly one picker request was made, and the picker is still open when the answer is
    // checked.
    EXPECT_EQ(platform_.fakeFilePicker().requests().size(), 1u);
    EXPECT_TRUE(platform_.fakeFilePicker().isOpen());
}

// --- nextPending ------------------------------------------------------------------------------

struct NextCase {
    std::string pageUrl;
    std::vector<Json> pending;
    // The URL expected as the last load when the sender is sent to another app's page.
    std::optional<std::string> loaded;  // none: the list is emptied instead
};

class NextPendingTest : public BridgeFixture, public ::testing::WithParamInterface<NextCase> {};

// Loads are counted before the send, since the controller may already have loaded pages.
TEST_P(NextPendingTest, LoadsTheNextAppAndKeepsTheListElseEmptiesIt) {
    viewOf(*shown_.controller).setUrl(GetParam().pageUrl);
    context_.pendingIncoming = GetParam().pending;
    const auto loadsBefore = loadedUrls(*shown_.controller).size();

    auto answer = send(Json{{"op", "nextPending"}});

    EXPECT_EQ(answer->value, Json("ok"));
    const auto loads = loadedUrls(*shown_.controller);
    if (GetParam().loaded) {
        ASSERT_EQ(loads.size(), loadsBefore + 1);
        EXPECT_EQ(loads.back(), *GetParam().loaded);
        // When another app's page is loaded the list is kept whole, so that page can still read
        // its files.
        EXPECT_EQ(context_.pendingIncoming, GetParam().pending);
    } else {
        EXPECT_EQ(loads.size(), loadsBefore);
        EXPECT_THAT(context_.pendingIncoming, IsEmpty());
    }
}

// Only the first record decides. For a doc sender, a.xlsx first loads the sheets start page, and
// the start page with a.pptx loads slides. An empty list, a first record for the sender's own app,
// a first record that matches no app (a.zzz, even with b.xlsx after it), a record with no name and
// a non-string name all empty the list without loading.
INSTANTIATE_TEST_SUITE_P(
    Lists, NextPendingTest,
    ::testing::Values(
        NextCase{"vxoffice://app/doc/index.html", {}, std::nullopt},
        NextCase{"vxoffice://app/doc/index.html",
                 {named("a.xlsx"), named("b.docx")},
                 "vxoffice://app/sheets/index.html"},
        NextCase{
            "vxoffice://app/index.html", {named("a.pptx")}, "vxoffice://app/slides/index.html"},
        // The sender's own app: the page has what it needs, so the list goes.
        NextCase{"vxoffice://app/doc/index.html", {named("a.docx"), named("b.xlsx")}, std::nullopt},
        NextCase{"vxoffice://app/doc/index.html", {named("a.zzz"), named("b.xlsx")}, std::nullopt},
        NextCase{
            "vxoffice://app/doc/index.html", {Json{{"url", "/incoming/1_a.xlsx"}}}, std::nullopt},
        NextCase{"vxoffice://app/doc/index.html", {named(3)}, std::nullopt}));

}  // namespace
}  // namespace vx::test
