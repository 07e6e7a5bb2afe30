/*
 * Tests the page bridge ops for the status bar, immersive mode, capability flags, openUrl, update
 * install, docOpen, focusDoc and openWindow. Each test builds a JSON body with an "op", sends it
 * through the fixture's send, and checks the answer's value together with what the fakes recorded:
 * the controller's state, the scene's title and activity, browser_ openings, platform_ opened
 * URIs, and windows_ activations and scene requests. In the parameterised cases a null Json means
 * the key is left out, so missing, wrongly typed and malformed inputs all meet the same checks.
 * Some tests change fixture state such as windows_.multipleWindows, context_.windows or settings_
 * between sends to see how the answers follow it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BridgeFixture.h"
#include "webhost/DownloadPage.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- statusBar, immersive, caps --------------------------------------------------------------

struct StyleCase {
    Json style;  // null: no "style" key
    // The style the controller must hold after the send.
    StatusBarStyle expected;
};

class StatusBarTest : public BridgeFixture, public ::testing::WithParamInterface<StyleCase> {};

// Every case answers "ok", whatever the style value is, so only the stored style tells the cases
// apart.
TEST_P(StatusBarTest, IsDarkOnlyForTheExactTextDark) {
    // Start from the other style, so a change is seen either way.
    shown_.controller->setStatusStyle(GetParam().expected == StatusBarStyle::darkContent
                                          ? StatusBarStyle::lightContent
                                          : StatusBarStyle::darkContent);
    Json body{{"op", "statusBar"}};
    if (!GetParam().style.is_null()) body["style"] = GetParam().style;

    auto answer = send(body);

    EXPECT_EQ(answer->value, Json("ok"));
    // Streaming the style into the failure message shows which case failed.
    EXPECT_EQ(shown_.controller->statusStyle(), GetParam().expected) << GetParam().style;
}

// Only the exact string "dark" gives darkContent. "Dark" differs in case, " dark" has a leading
// space, 3 is not a string and null leaves the key out, and all of these fall back to
// lightContent.
INSTANTIATE_TEST_SUITE_P(Styles, StatusBarTest,
                         ::testing::Values(StyleCase{"dark", StatusBarStyle::darkContent},
                                           StyleCase{"Dark", StatusBarStyle::lightContent},
                                           StyleCase{"light", StatusBarStyle::lightContent},
                                           StyleCase{" dark", StatusBarStyle::lightContent},
                                           StyleCase{3, StatusBarStyle::lightContent},
                                           StyleCase{nullptr, StatusBarStyle::lightContent}));

struct ImmersiveCase {
    Json on;  // null: no "on" key
    // The flag the controller must hold afterwards; it also picks "true" or "false" in the
    // expected script.
    bool expected;
};

class ImmersiveTest : public BridgeFixture, public ::testing::WithParamInterface<ImmersiveCase> {};

// Starting at the expected value means the send changes nothing, so the script check proves the
// Orb is told even when the flag stays the same.
TEST_P(ImmersiveTest, SetsTheFlagAndAlwaysTellsTheOrb) {
    shown_.controller->setImmersive(
        GetParam().expected);  // unchanged: the Orb is told all the same
    Json body{{"op", "immersive"}};
    if (!GetParam().on.is_null()) body["on"] = GetParam().on;

    auto answer = send(body);

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.controller->immersive(), GetParam().expected);
    // ElementsAre requires exactly one script. For expected true it is window.vxOrb &&
    // window.vxOrb.setHidden(true), and the leading guard makes the script do nothing on pages
    // without window.vxOrb.
    EXPECT_THAT(scriptsOf(*shown_.controller),
                ElementsAre(std::string("window.vxOrb && window.vxOrb.setHidden(") +
                            (GetParam().expected ? "true" : "false") + ")"));
}

// Only the JSON boolean true turns immersive on. The string "true", the number 1 and a missing key
// all leave it false.
INSTANTIATE_TEST_SUITE_P(Values, ImmersiveTest,
                         ::testing::Values(ImmersiveCase{true, true}, ImmersiveCase{false, false},
                                           ImmersiveCase{nullptr, false},
                                           ImmersiveCase{"true", false}, ImmersiveCase{1, false}));

class CapsTest : public BridgeFixture {};

// Three sends from one fixture: first with several windows, then with multipleWindows off, then
// with no window service in the context. Json equality also fails on any extra key, so each answer
// must have exactly these four flags.
TEST_F(CapsTest, HasExactlyTheFourFlags) {
    auto multi = send(Json{{"op", "caps"}});
    windows_.multipleWindows = false;
    auto single = send(Json{{"op", "caps"}});
    context_.windows = nullptr;
    auto none = send(Json{{"op", "caps"}});

    EXPECT_EQ(multi->value,
              Json({{"multiWindow", true}, {"orb", true}, {"video", true}, {"browser", true}}));
    EXPECT_EQ(single->value,
              Json({{"multiWindow", false}, {"orb", true}, {"video", true}, {"browser", true}}));
    // Having no window service reports the same as a single window: multiWindow false and the
    // other three still true.
    EXPECT_EQ(none->value, single->value);
}

// --- openUrl ----------------------------------------------------------------------------------

struct OpenUrlCase {
    Json url;  // null: no "url" key
    // The address the browser fake must receive, or nullopt when the browser must get nothing.
    std::optional<std::string> browsed;
    // The URI the platform must open on the desktop, or nullopt when it must open nothing.
    std::optional<std::string> toDesktop;
};

class OpenUrlTest : public BridgeFixture, public ::testing::WithParamInterface<OpenUrlCase> {};

// The answer is "ok" even when the address is refused, so the page cannot tell from the answer
// where the address went.
TEST_P(OpenUrlTest, OpensWebAddressesInTheBrowserAndMailInTheDesktopOnly) {
    Json body{{"op", "openUrl"}};
    if (!GetParam().url.is_null()) body["url"] = GetParam().url;

    auto answer = send(body);

    EXPECT_EQ(answer->value, Json("ok")) << GetParam().url;
    if (GetParam().browsed) {
        // ASSERT stops the test before openings[0] is read when nothing was opened.
        ASSERT_EQ(browser_->openings.size(), 1u) << GetParam().url;
        EXPECT_EQ(browser_->openings[0].url, *GetParam().browsed);
        // A browsed address carries no query and always asks for a new tab.
        EXPECT_EQ(browser_->openings[0].query, std::nullopt);
        EXPECT_TRUE(browser_->openings[0].newTab);
    } else {
        EXPECT_THAT(browser_->openings, IsEmpty()) << GetParam().url;
    }
    if (GetParam().toDesktop) {
        EXPECT_THAT(platform_.openedURIs(), ElementsAre(*GetParam().toDesktop));
    } else {
        EXPECT_THAT(platform_.openedURIs(), IsEmpty()) << GetParam().url;
    }
}

// Used for both optional fields, so a case that opens nothing reads as two kNowhere values.
const auto kNowhere = std::nullopt;

// Lowercase http and https go to the browser, and lowercase mailto goes to the desktop. A scheme
// in any other case, any other scheme, an address with no scheme, a space in the host, an empty
// string, a number and a missing key are all dropped.
INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenUrlTest,
    ::testing::Values(
        OpenUrlCase{"https://example.com/a?b=1", "https://example.com/a?b=1", kNowhere},
        OpenUrlCase{"http://example.com", "http://example.com", kNowhere},
        OpenUrlCase{"mailto:someone@example.com", kNowhere, "mailto:someone@example.com"},
        // The scheme is compared as the page wrote it.
        OpenUrlCase{"HTTPS://example.com/", kNowhere, kNowhere},
        OpenUrlCase{"Http://example.com/", kNowhere, kNowhere},
        OpenUrlCase{"MAILTO:someone@example.com", kNowhere, kNowhere},
        OpenUrlCase{"ftp://example.com/file", kNowhere, kNowhere},
        OpenUrlCase{"tel:+15551234", kNowhere, kNowhere},
        OpenUrlCase{"file:///etc/passwd", kNowhere, kNowhere},
        OpenUrlCase{"javascript:alert(1)", kNowhere, kNowhere},
        OpenUrlCase{"vxoffice://app/index.html", kNowhere, kNowhere},
        OpenUrlCase{"example.com", kNowhere, kNowhere},
        OpenUrlCase{"https://exa mple.com/", kNowhere, kNowhere},
        OpenUrlCase{"", kNowhere, kNowhere}, OpenUrlCase{42, kNowhere, kNowhere},
        OpenUrlCase{nullptr, kNowhere, kNowhere}));

// --- update "install" -------------------------------------------------------------------------

struct InstallCase {
    Json url;
    bool opened;
};

class InstallTest : public BridgeFixture, public ::testing::WithParamInterface<InstallCase> {};

// The answer is {"ok": true} in every case, so only platform_.openedURIs shows whether the link
// was opened.
TEST_P(InstallTest, OpensOnlyLinksInsideTheDownloadPageAndAlwaysAnswersOk) {
    Json body{{"op", "update"}, {"act", "install"}};
    if (!GetParam().url.is_null()) body["url"] = GetParam().url;

    auto answer = send(body);

    EXPECT_EQ(answer->value, Json({{"ok", true}}));
    if (GetParam().opened) {
        EXPECT_THAT(platform_.openedURIs(), ElementsAre(GetParam().url.get<std::string>()));
    } else {
        EXPECT_THAT(platform_.openedURIs(), IsEmpty()) << GetParam().url;
    }
}

// Accepted links are under the default download path. The host is matched without regard to case,
// an explicit port 443 is allowed, the bare "/download" path is allowed, and a query or fragment
// may follow. Refused: paths that only share a text prefix, hosts that only contain the name, dot
// segments (plain or percent-encoded), encoded slashes or backslashes, a doubled slash, http,
// other hosts or ports, user info before an @, an @ after a # mark, a space, and non-string or
// missing urls.
INSTANTIATE_TEST_SUITE_P(
    Links, InstallTest,
    ::testing::Values(InstallCase{"https://vxoffice.app/download/", true},
                      InstallCase{"https://vxoffice.app/download/vxoffice_1.2_amd64.deb", true},
                      InstallCase{"https://vxoffice.app/download/linux/vxoffice.tar.gz?sig=ab#x",
                                  true},
                      InstallCase{"https://VXOffice.App/download/vxoffice.deb", true},
                      InstallCase{"https://vxoffice.app:443/download/vxoffice.deb", true},
                      InstallCase{"https://vxoffice.app/download", true},
                      // A text prefix would let these through.
                      InstallCase{"https://vxoffice.app/downloads/evil.deb", false},
                      InstallCase{"https://vxoffice.app/download.evil/x.deb", false},
                      InstallCase{"https://vxoffice.app.evil.example/download/x.deb", false},
                      InstallCase{"https://vxoffice.app/download/../account/delete", false},
                      InstallCase{"https://vxoffice.app/download/%2e%2E/account", false},
                      InstallCase{"https://vxoffice.app/download/.%2e/account", false},
                      InstallCase{"https://vxoffice.app/download/./x.deb", false},
                      InstallCase{"https://vxoffice.app/download%2F..%2Faccount", false},
                      InstallCase{"https://vxoffice.app/download/a%5C..%5Cb", false},
                      InstallCase{"https://vxoffice.app//download/x.deb", false},
                      // Elsewhere.
                      InstallCase{"http://vxoffice.app/download/x.deb", false},
                      InstallCase{"https://evil.example/download/x.deb", false},
                      InstallCase{"https://vxoffice.app:8443/download/x.deb", false},
                      InstallCase{"https://vxoffice.app/", false},
                      InstallCase{"https://user@vxoffice.app/download/x.deb", false},
                      InstallCase{"https://vxoffice.app@evil.example/download/x.deb", false},
                      InstallCase{"https://vxoffice.app#@evil.example/download/x.deb", false},
                      InstallCase{"ftp://vxoffice.app/download/x.deb", false},
                      InstallCase{"file:///download/x.deb", false},
                      InstallCase{"javascript:'https://vxoffice.app/download/'", false},
                      InstallCase{"https://vxoffice.app/download/x y.deb", false},
                      InstallCase{"", false}, InstallCase{7, false}, InstallCase{nullptr, false}));

class InstallSettingTest : public BridgeFixture {};

TEST_F(InstallSettingTest, FollowsTheDownloadPageSetting) {
    // The setting replaces the default page entirely: the first send targets the default page and
    // opens nothing, and only the second is opened.
    settings_.set(DownloadPage::kSettingKey, "https://downloads.example.org/vx/");

    send(Json{{"op", "update"}, {"act", "install"}, {"url", "https://vxoffice.app/download/a"}});
    send(Json{{"op", "update"}, {"act", "install"}, {"url", "https://downloads.example.org/vx/a"}});

    EXPECT_THAT(platform_.openedURIs(), ElementsAre("https://downloads.example.org/vx/a"));
}

// An http download page opens nothing, even for a link inside that page, and the answer stays
// {"ok": true}.
TEST_F(InstallSettingTest, AnInsecureDownloadPageOpensNothing) {
    settings_.set(DownloadPage::kSettingKey, "http://downloads.example.org/vx/");

    auto answer = send(
        Json{{"op", "update"}, {"act", "install"}, {"url", "http://downloads.example.org/vx/a"}});

    EXPECT_EQ(answer->value, Json({{"ok", true}}));
    EXPECT_THAT(platform_.openedURIs(), IsEmpty());
}

// A setting that is not text, here the number 12, is ignored, so address() returns the default
// page.
TEST_F(InstallSettingTest, ASettingThatIsNoTextFallsBackToTheDefaultPage) {
    settings_.set(DownloadPage::kSettingKey, 12);

    EXPECT_EQ(DownloadPage::address(settings_), "https://vxoffice.app/download/");
}

// --- docOpen ----------------------------------------------------------------------------------

class DocOpenTest : public BridgeFixture {};

// The page URL carries id=q1, but the body sends "q 1". The recorded id and the activity follow
// the body, and the app follows the sheets page.
TEST_F(DocOpenTest, RecordsTheDocumentAndTitlesTheWindowAfterIt) {
    viewOf(*shown_.controller).setUrl("vxoffice://app/sheets/editor.html?id=q1");

    auto answer = send(Json{{"op", "docOpen"}, {"id", "q 1"}, {"name", "Budget"}});

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.controller->docId(), "q 1");
    EXPECT_EQ(shown_.controller->docApp(), OfficeApp::sheets);
    EXPECT_EQ(shown_.controller->docName(), "Budget");
    EXPECT_EQ(shown_.scene->title(), "Budget");
    // The activity path escapes the id the same way editorPath does: "q 1" becomes q%201.
    EXPECT_EQ(shown_.scene->activity(), UserActivity::window("sheets/editor.html?id=q%201"));
}

struct DocOpenCase {
    Json body;
    // nullopt means the document id was cleared.
    std::optional<std::string> docId;
    std::optional<OfficeApp> docApp;
    // The window title the scene must show after the send.
    std::string title;
};

class DocOpenCaseTest : public BridgeFixture, public ::testing::WithParamInterface<DocOpenCase> {};

// Each case starts from an open document "old" in the doc app, so a cleared id and app show that
// the send removed them.
TEST_P(DocOpenCaseTest, ClearsWithoutAnIdAndFallsBackToTheSuitesTitle) {
    shown_.controller->setOpenDocument("old", OfficeApp::doc, "Old");

    send(GetParam().body);

    EXPECT_EQ(shown_.controller->docId(), GetParam().docId) << GetParam().body;
    EXPECT_EQ(shown_.controller->docApp(), GetParam().docApp);
    EXPECT_EQ(shown_.scene->title(), GetParam().title);
}

// An empty or non-string id clears the id and the app, but a string name still sets the title
// ("Draft"). A name that is missing, empty or not a string falls back to the suite's default
// title, even when the id is kept.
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

// Once the id is cleared, the activity goes back to the doc app's start page rather than staying
// on the old editor path.
TEST_F(DocOpenTest, AfterClosingTheDocumentTheWindowRestoresToTheAppsStartPage) {
    shown_.controller->setOpenDocument("d1", OfficeApp::doc, "Letter");

    send(Json{{"op", "docOpen"}, {"id", ""}});

    EXPECT_EQ(shown_.scene->activity(), UserActivity::window("doc/index.html"));
}

// A docOpen from an embedded frame still answers "ok" but changes nothing. The empty title and
// missing activity also show that the fixture starts with neither.
TEST_F(DocOpenTest, FromAnInnerFrameChangesNothing) {
    auto answer = send(*shown_.controller, Json{{"op", "docOpen"}, {"id", "x"}, {"name", "Frame"}},
                       innerFrame("vxoffice://app/lumra/block.html"));

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.controller->docId(), std::nullopt);
    EXPECT_EQ(shown_.scene->title(), "");
    EXPECT_EQ(shown_.scene->activity(), std::nullopt);
}

// With the scene gone there is no title or activity to set, but the document is still recorded and
// the send still answers "ok".
TEST_F(DocOpenTest, WithoutAWindowSceneStillRecordsTheDocument) {
    shown_.scene.reset();

    auto answer = send(Json{{"op", "docOpen"}, {"id", "d1"}, {"name", "Letter"}});

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.controller->docId(), "d1");
}

// --- focusDoc ---------------------------------------------------------------------------------

class FocusDocTest : public BridgeFixture {
protected:
    // A second window whose controller has document "7" open in the doc app, so focusDoc has a
    // target to find.
    FocusDocTest() : other_(show("vxoffice://app/doc/editor.html?id=7")) {
        other_.controller->setOpenDocument("7", OfficeApp::doc, "Seven");
    }
    Shown other_;
};

TEST_F(FocusDocTest, BringsForwardTheWindowThatShowsTheDocument) {
    auto answer = send(Json{{"op", "focusDoc"}, {"id", "7"}});

    EXPECT_EQ(answer->value, Json("focused"));
    ASSERT_EQ(windows_.activations.size(), 1u);
    // activations holds weak references; lock() yields the scene that was brought forward.
    EXPECT_EQ(windows_.activations[0].lock(), other_.scene);
}

// The sender is moved to the sheets app. The body's "doc" names an app and wins, so document 7 is
// found. "Doc" differs in case, names no app, and falls back to the sender's sheets, where no
// window shows 7, so the answer is "no".
TEST_F(FocusDocTest, TheBodysAppWinsOverTheSendersWhenItNamesAnApp) {
    viewOf(*shown_.controller).setUrl("vxoffice://app/sheets/index.html");

    auto named = send(Json{{"op", "focusDoc"}, {"app", "doc"}, {"id", "7"}});
    auto unnamed = send(Json{{"op", "focusDoc"}, {"app", "Doc"}, {"id", "7"}});

    EXPECT_EQ(named->value, Json("focused"));
    EXPECT_EQ(unnamed->value, Json("no"));
}

// The order matters: the scene is reset only after the first two sends. Asking from the window
// that already shows the document, using a numeric id, or targeting a closed window all answer
// "no", and no activation is recorded.
TEST_F(FocusDocTest, AnswersNoForItsOwnDocumentAMissingIdOrAClosedWindow) {
    auto own = send(*other_.controller, Json{{"op", "focusDoc"}, {"id", "7"}},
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
    // The expected activity path for the requested window.
    std::string path;
};

class OpenWindowTest : public BridgeFixture,
                       public ::testing::WithParamInterface<OpenWindowCase> {};

// The request's requester must be the sending window's scene, read through its weak reference.
TEST_P(OpenWindowTest, AsksForAWindowOnThePathWithThisWindowAsRequester) {
    viewOf(*shown_.controller).setUrl(GetParam().pageUrl);

    auto answer = send(GetParam().body);

    EXPECT_EQ(answer->value, Json("ok"));
    ASSERT_EQ(windows_.sceneRequests.size(), 1u) << GetParam().body;
    EXPECT_EQ(windows_.sceneRequests[0].activity, UserActivity::window(GetParam().path));
    EXPECT_EQ(windows_.sceneRequests[0].requester.lock(), shown_.scene);
}

const char* const kDocPage = "vxoffice://app/doc/index.html";
const char* const kStartPage = "vxoffice://app/index.html";

// The id and find values are escaped like editorPath: "a b" becomes a%20b, and "x&y=1 é" becomes
// x%26y%3D1%20é, so é is kept. An empty find is dropped. "new" adds new=1 only as boolean true
// with no id. An empty id gives the app's start page. An unknown app such as "notes" falls back to
// the sender's doc app. From the start page the path is always index.html.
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

// When another window already shows the document, that window is activated, no scene is requested,
// and the answer is still "ok".
TEST_F(OpenWindowFocusTest, AWindowThatShowsTheDocumentComesForwardInstead) {
    auto other = show("vxoffice://app/sheets/editor.html?id=q1");
    other.controller->setOpenDocument("q1", OfficeApp::sheets, "Budget");

    auto answer = send(Json{{"op", "openWindow"}, {"app", "sheets"}, {"id", "q1"}});

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_THAT(windows_.sceneRequests, IsEmpty());
    ASSERT_EQ(windows_.activations.size(), 1u);
    EXPECT_EQ(windows_.activations[0].lock(), other.scene);
}

// A single window and a missing window service both answer "unsupported" and request no scene.
TEST_F(OpenWindowFocusTest, WithOneWindowOnlyAnswersUnsupported) {
    windows_.multipleWindows = false;
    auto single = send(Json{{"op", "openWindow"}, {"app", "sheets"}});
    context_.windows = nullptr;
    auto none = send(Json{{"op", "openWindow"}, {"app", "sheets"}});

    EXPECT_EQ(single->value, Json("unsupported"));
    EXPECT_EQ(none->value, Json("unsupported"));
    EXPECT_THAT(windows_.sceneRequests, IsEmpty());
}

}  // namespace
}  // namespace vx::test
