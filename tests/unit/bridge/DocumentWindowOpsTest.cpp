/*
 * Tests three bridge operations that pages send: docOpen, focusDoc and openWindow. BridgeFixture's
 * send delivers a JSON body, by default from the shown_ host's main frame, and returns the answer.
 * windows_ records activations and scene requests instead of opening windows, so the tests read
 * those records. docOpen records or clears the window's document and updates its title and
 * activity. focusDoc and openWindow either bring forward a window that already shows a document or
 * ask for a new window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BridgeFixture.h"

namespace vx::test {
namespace {

using ::testing::IsEmpty;

// --- docOpen ----------------------------------------------------------------------------------

class DocOpenTest : public BridgeFixture {};

// The app comes from the page URL (sheets) and the name becomes the title. The id is
// percent-encoded in the activity path, so "q 1" becomes q%201.
TEST_F(DocOpenTest, RecordsTheDocumentAndTitlesTheWindowAfterIt) {
    viewOf(*shown_.host).setUrl("vxoffice://app/sheets/editor.html?id=q1");

    auto answer = send(Json{{"op", "docOpen"}, {"id", "q 1"}, {"name", "Budget"}});

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.host->docId(), "q 1");
    EXPECT_EQ(shown_.host->docApp(), OfficeApp::sheets);
    EXPECT_EQ(shown_.host->docName(), "Budget");
    EXPECT_EQ(shown_.scene->title(), "Budget");
    EXPECT_EQ(shown_.scene->activity(), UserActivity::window("sheets/editor.html?id=q%201"));
}

struct DocOpenCase {
    Json body;
    std::optional<std::string> docId;
    std::optional<OfficeApp> docApp;
    std::string title;
};

class DocOpenCaseTest : public BridgeFixture, public ::testing::WithParamInterface<DocOpenCase> {};

TEST_P(DocOpenCaseTest, ClearsWithoutAnIdAndFallsBackToTheSuitesTitle) {
    // A document is recorded first, so each body shows whether it keeps or clears it.
    shown_.host->setOpenDocument("old", OfficeApp::doc, "Old");

    send(GetParam().body);

    EXPECT_EQ(shown_.host->docId(), GetParam().docId) << GetParam().body;
    EXPECT_EQ(shown_.host->docApp(), GetParam().docApp);
    EXPECT_EQ(shown_.scene->title(), GetParam().title);
}

// An empty or non-string id clears the recorded document. A missing, empty or non-string name
// leaves the title at "VX Office".
INSTANTIATE_TEST_SUITE_P(
    Bodies, DocOpenCaseTest,
    ::testing::Values(
        DocOpenCase{{{"op", "docOpen"}, {"id", ""}, {"name", "Draft"}}, {}, {}, "Draft"},
        DocOpenCase{{{"op", "docOpen"}, {"id", 7}, {"name", "Draft"}}, {}, {}, "Draft"},
        DocOpenCase{{{"op", "docOpen"}}, {}, {}, "VX Office"},
        DocOpenCase{{{"op", "docOpen"}, {"id", "d1"}}, "d1", OfficeApp::doc, "VX Office"},
        DocOpenCase{
            {{"op", "docOpen"}, {"id", "d1"}, {"name", ""}}, "d1", OfficeApp::doc, "VX Office"},
        DocOpenCase{
            {{"op", "docOpen"}, {"id", "d1"}, {"name", 5}}, "d1", OfficeApp::doc, "VX Office"}));

TEST_F(DocOpenTest, AfterClosingTheDocumentTheWindowRestoresToTheAppsStartPage) {
    shown_.host->setOpenDocument("d1", OfficeApp::doc, "Letter");

    // Clearing the document points the window's activity at the doc app's start page.
    send(Json{{"op", "docOpen"}, {"id", ""}});

    EXPECT_EQ(shown_.scene->activity(), UserActivity::window("doc/index.html"));
}

TEST_F(DocOpenTest, FromAnInnerFrameChangesNothing) {
    // A body from an inner frame is still answered "ok" but changes neither the document, the
    // title nor the activity.
    auto answer = send(*shown_.host, Json{{"op", "docOpen"}, {"id", "x"}, {"name", "Frame"}},
                       innerFrame("vxoffice://app/lumra/block.html"));

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.host->docId(), std::nullopt);
    EXPECT_EQ(shown_.scene->title(), "");
    EXPECT_EQ(shown_.scene->activity(), std::nullopt);
}

TEST_F(DocOpenTest, WithoutAWindowSceneStillRecordsTheDocument) {
    // With the scene gone, only the title and activity updates are left out.
    shown_.scene.reset();

    auto answer = send(Json{{"op", "docOpen"}, {"id", "d1"}, {"name", "Letter"}});

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.host->docId(), "d1");
}

// --- focusDoc ---------------------------------------------------------------------------------

class FocusDocTest : public BridgeFixture {
protected:
    // A second shown window displays document 7 of the doc app.
    FocusDocTest() : other_(show("vxoffice://app/doc/editor.html?id=7")) {
        other_.host->setOpenDocument("7", OfficeApp::doc, "Seven");
    }
    Shown other_;
};

TEST_F(FocusDocTest, BringsForwardTheWindowThatShowsTheDocument) {
    auto answer = send(Json{{"op", "focusDoc"}, {"id", "7"}});

    EXPECT_EQ(answer->value, Json("focused"));
    ASSERT_EQ(windows_.activations.size(), 1u);
    EXPECT_EQ(windows_.activations[0].lock(), other_.scene);
}

TEST_F(FocusDocTest, TheBodysAppWinsOverTheSendersWhenItNamesAnApp) {
    viewOf(*shown_.host).setUrl("vxoffice://app/sheets/index.html");

    // App names must match exactly: "doc" finds document 7, while "Doc" is answered "no".
    auto named = send(Json{{"op", "focusDoc"}, {"app", "doc"}, {"id", "7"}});
    auto unnamed = send(Json{{"op", "focusDoc"}, {"app", "Doc"}, {"id", "7"}});

    EXPECT_EQ(named->value, Json("focused"));
    EXPECT_EQ(unnamed->value, Json("no"));
}

TEST_F(FocusDocTest, AnswersNoForItsOwnDocumentAMissingIdOrAClosedWindow) {
    // The window showing document 7 cannot focus itself. A numeric id and a released scene also
    // give "no", and nothing is activated.
    auto own = send(*other_.host, Json{{"op", "focusDoc"}, {"id", "7"}},
                    mainFrame("vxoffice://app/doc/editor.html?id=7"));
    auto noId = send(Json{{"op", "focusDoc"}, {"id", 7}});
    other_.scene.reset();
    auto closed = send(Json{{"op", "focusDoc"}, {"id", "7"}});

    EXPECT_EQ(own->value, Json("no"));
    EXPECT_EQ(noId->value, Json("no"));
    EXPECT_EQ(closed->value, Json("no"));
    EXPECT_THAT(windows_.activations, IsEmpty());
}

// --- openWindow -------------------------------------------------------------------------------

struct OpenWindowCase {
    std::string pageUrl;
    Json body;
    std::string path;
};

class OpenWindowTest : public BridgeFixture,
                       public ::testing::WithParamInterface<OpenWindowCase> {};

TEST_P(OpenWindowTest, AsksForAWindowOnThePathWithThisWindowAsRequester) {
    viewOf(*shown_.host).setUrl(GetParam().pageUrl);

    // Every case is answered "ok", and exactly one window is requested with the sending window's
    // scene as requester.
    auto answer = send(GetParam().body);

    EXPECT_EQ(answer->value, Json("ok"));
    ASSERT_EQ(windows_.sceneRequests.size(), 1u) << GetParam().body;
    EXPECT_EQ(windows_.sceneRequests[0].activity, UserActivity::window(GetParam().path));
    EXPECT_EQ(windows_.sceneRequests[0].requester.lock(), shown_.scene);
}

const char* const kDocPage = "vxoffice://app/doc/index.html";
const char* const kStartPage = "vxoffice://app/index.html";

// The app comes from the body, or else from the page. An id gives the editor path, with the id and
// find percent-encoded; é is left as it is and an empty find is dropped. new=1 is added only for a
// boolean true without an id. An unknown app falls back to the page's app, and the start page
// always asks for index.html.
INSTANTIATE_TEST_SUITE_P(
    Bodies, OpenWindowTest,
    ::testing::Values(
        OpenWindowCase{kDocPage,
                       {{"op", "openWindow"}, {"app", "sheets"}, {"id", "q1"}},
                       "sheets/editor.html?id=q1"},
        OpenWindowCase{kDocPage,
                       {{"op", "openWindow"}, {"id", "a b"}, {"find", "x&y=1 é"}},
                       "doc/editor.html?id=a%20b&find=x%26y%3D1%20é"},
        OpenWindowCase{
            kDocPage, {{"op", "openWindow"}, {"id", "d1"}, {"find", ""}}, "doc/editor.html?id=d1"},
        // "new" counts only without an id.
        OpenWindowCase{
            kDocPage, {{"op", "openWindow"}, {"id", "d1"}, {"new", true}}, "doc/editor.html?id=d1"},
        OpenWindowCase{kDocPage, {{"op", "openWindow"}, {"new", true}}, "doc/index.html?new=1"},
        OpenWindowCase{kDocPage, {{"op", "openWindow"}, {"new", "true"}}, "doc/index.html"},
        OpenWindowCase{
            kDocPage, {{"op", "openWindow"}, {"app", "slides"}, {"id", ""}}, "slides/index.html"},
        OpenWindowCase{kDocPage, {{"op", "openWindow"}, {"app", "notes"}}, "doc/index.html"},
        OpenWindowCase{kStartPage, {{"op", "openWindow"}}, "index.html"},
        OpenWindowCase{
            kStartPage, {{"op", "openWindow"}, {"id", "x"}, {"new", true}}, "index.html"}));

class OpenWindowFocusTest : public BridgeFixture {};

TEST_F(OpenWindowFocusTest, AWindowThatShowsTheDocumentComesForwardInstead) {
    auto other = show("vxoffice://app/sheets/editor.html?id=q1");
    other.host->setOpenDocument("q1", OfficeApp::sheets, "Budget");

    // Because another window already shows q1, it is activated instead and no new window is
    // requested, yet the answer is still "ok".
    auto answer = send(Json{{"op", "openWindow"}, {"app", "sheets"}, {"id", "q1"}});

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_THAT(windows_.sceneRequests, IsEmpty());
    ASSERT_EQ(windows_.activations.size(), 1u);
    EXPECT_EQ(windows_.activations[0].lock(), other.scene);
}

TEST_F(OpenWindowFocusTest, WithOneWindowOnlyAnswersUnsupported) {
    windows_.multipleWindows = false;
    // A window service without multiple windows, or no service at all, answers "unsupported" and
    // requests nothing.
    auto single = send(Json{{"op", "openWindow"}, {"app", "sheets"}});
    context_.windows = nullptr;
    auto none = send(Json{{"op", "openWindow"}, {"app", "sheets"}});

    EXPECT_EQ(single->value, Json("unsupported"));
    EXPECT_EQ(none->value, Json("unsupported"));
    EXPECT_THAT(windows_.sceneRequests, IsEmpty());
}

}  // namespace
}  // namespace vx::test
