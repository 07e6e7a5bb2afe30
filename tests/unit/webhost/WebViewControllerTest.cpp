/*
 * Tests WebViewController through ControllerFixture's fake platform and fake web view. It covers
 * how the controller builds and configures its web view, which page it loads first, and how it
 * reads the app from the shown URL. It also covers how the controller moves between pages, opens
 * new documents, sends editing keys and describes itself for window restoration. shownController
 * gives a controller whose view is already loaded with one load made, so most tests count loads
 * from one. Delayed loads run only when platform_.queue() is advanced, which lets tests pin down
 * the moment a navigation happens.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "content/DocStore.h"
#include "content/LocalScheme.h"
#include "core/PageScripts.h"
#include "fakes/FakeWindowScene.h"
#include "shared/PageFullscreenScript.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The controller evaluates this before navigating away from an open document. The && guard makes
// it do nothing on a page that defines no such hook.
constexpr const char* kKeepSafe = "window.__vxKeepSafe && window.__vxKeepSafe()";

// Reduces the recorded loads to their URLs, so ElementsAre can compare the whole navigation
// history in order.
std::vector<std::string> loadedUrls(const FakeWebView& view) {
    std::vector<std::string> urls;
    for (const auto& load : view.loads()) urls.push_back(load.url);
    return urls;
}

// --- Start path -------------------------------------------------------------------------------

struct StartPathCase {
    std::optional<std::string> given;
    std::string start;
};

class StartPathTest : public ControllerFixture,
                      public ::testing::WithParamInterface<StartPathCase> {};

TEST_P(StartPathTest, FallsBackToTheStartPageAndLoadsItWithSixtySeconds) {
    auto controller = shownController(GetParam().given);

    EXPECT_EQ(controller->startPath(), GetParam().start);
    auto& view = webViewOf(*controller);
    ASSERT_EQ(view.loads().size(), 1u);
    // The start path is appended to the app scheme's root. Every accepted start therefore loads
    // that root plus the chosen path.
    EXPECT_EQ(view.loads()[0].url, "vxoffice://app/" + GetParam().start);
    EXPECT_EQ(view.loads()[0].timeoutSeconds, 60);
}

// An absent or empty path, one rooted with a slash, or one naming an unknown app such as "notes"
// all fall back to index.html. A known app path keeps its query exactly, percent escapes included.
INSTANTIATE_TEST_SUITE_P(
    Paths, StartPathTest,
    ::testing::Values(StartPathCase{std::nullopt, "index.html"},
                      StartPathCase{"/doc/index.html", "index.html"},
                      StartPathCase{"notes/index.html", "index.html"},
                      StartPathCase{"", "index.html"},
                      StartPathCase{"sheets/index.html?new=1", "sheets/index.html?new=1"},
                      StartPathCase{"doc/editor.html?id=a%20b", "doc/editor.html?id=a%20b"}));

class ViewDidLoadTest : public ControllerFixture {};

// Seeding is done by the time the first page loads, so the page finds its sample documents.
TEST_F(ViewDidLoadTest, HasTheStoreSeedTheSamplesAndLoadsTheStartPage) {
    // The controller is created but not shown, so loadView and then viewDidLoad are called by hand
    // to observe what viewDidLoad itself does.
    auto controller = WebViewController::create(context_, "doc/index.html");
    controller->loadView();

    controller->viewDidLoad();

    // The settings flag and the sample file in the doc app's docs folder both show that the store
    // seeded before the single load checked below.
    EXPECT_TRUE(settings_.getBool(DocStore::kSamplesSettingKey));
    EXPECT_TRUE(
        std::filesystem::exists(context_.paths.dataRoot / "doc" / "docs" / "sample-welcome.json"));
    EXPECT_EQ(webViewOf(*controller).loads().size(), 1u);
}

// --- The web view's configuration -------------------------------------------------------------

class ConfigurationTest : public ControllerFixture {};

TEST_F(ConfigurationTest, ServesTheSchemeAndRegistersTheBridgeInThePageWorld) {
    auto controller = shownController();
    const auto& configuration = webViewOf(*controller).configuration();

    EXPECT_EQ(configuration.schemeHandler, controller->scheme());
    ASSERT_EQ(configuration.messageHandlers.size(), 1u);
    EXPECT_EQ(configuration.messageHandlers[0].name, "vx");
    // The empty world name is the page's own world, which is where page scripts post to the "vx"
    // handler.
    EXPECT_EQ(configuration.messageHandlers[0].world, "");
    // The controller is its web view's delegate, compared here by raw pointer.
    EXPECT_EQ(configuration.delegate, controller.get());
    EXPECT_TRUE(configuration.inlineMediaPlayback);
    EXPECT_FALSE(configuration.scriptsCanOpenWindows);
}

TEST_F(ConfigurationTest, InjectsTheThreeScriptsInOrderWithTheirTimesAndFrames) {
    auto controller = shownController();
    const auto& scripts = webViewOf(*controller).configuration().userScripts;

    // Order and timing matter. The key bridge and the fullscreen script run at document start in
    // every frame, while the Orb loader runs at document end in the top frame only.
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].source, composePageScript(page_scripts::kKeyBridge));
    EXPECT_EQ(scripts[0].time, InjectionTime::documentStart);
    EXPECT_EQ(scripts[0].frames, InjectedFrames::all);
    EXPECT_EQ(scripts[1].source, composePageScript(page_scripts::kOrbLoader));
    EXPECT_EQ(scripts[1].time, InjectionTime::documentEnd);
    EXPECT_EQ(scripts[1].frames, InjectedFrames::topOnly);
    EXPECT_EQ(scripts[2].source, pageFullscreenScript());
    EXPECT_EQ(scripts[2].time, InjectionTime::documentStart);
    EXPECT_EQ(scripts[2].frames, InjectedFrames::all);
    for (const auto& script : scripts) EXPECT_EQ(script.world, "");
}

// shownController already called loadView. A second call reuses the web view, so the platform
// still holds exactly one.
TEST_F(ConfigurationTest, BuildsTheWebViewOnce) {
    auto controller = shownController();
    controller->loadView();

    EXPECT_EQ(platform_.webViews().size(), 1u);
}

// --- Current app ------------------------------------------------------------------------------

struct CurrentAppCase {
    std::string url;
    std::optional<OfficeApp> app;
};

class CurrentAppTest : public ControllerFixture,
                       public ::testing::WithParamInterface<CurrentAppCase> {};

TEST_P(CurrentAppTest, ComesFromTheFirstPathComponentOfTheShownUrl) {
    auto controller = shownController();
    // Setting the fake view's URL is how these tests change the shown page. currentApp follows it,
    // not the page loaded at start.
    webViewOf(*controller).setUrl(GetParam().url);

    EXPECT_EQ(controller->currentApp(), GetParam().app) << GetParam().url;
}

// The root page and an empty URL give no app. A query is ignored even when it holds an encoded
// slash. An empty first component from a doubled slash is skipped, so video is still found.
INSTANTIATE_TEST_SUITE_P(
    Urls, CurrentAppTest,
    ::testing::Values(CurrentAppCase{"vxoffice://app/index.html", std::nullopt},
                      CurrentAppCase{"", std::nullopt},
                      CurrentAppCase{"vxoffice://app/sheets/editor.html?id=doc%2F1",
                                     OfficeApp::sheets},
                      CurrentAppCase{"vxoffice://app//video/index.html", OfficeApp::video}));

class NoWebViewTest : public ControllerFixture {};

TEST_F(NoWebViewTest, HasNoCurrentApp) {
    // Without loadView there is no web view, so currentApp answers nullopt instead of reading a
    // URL.
    auto controller = WebViewController::create(context_, "doc/index.html");

    EXPECT_EQ(controller->currentApp(), std::nullopt);
}

// --- Loading pages ----------------------------------------------------------------------------

class LoadTest : public ControllerFixture {
protected:
    // view_ refers to the fake platform's view for this controller. Its first recorded load is the
    // start page.
    LoadTest() : controller_(shownController()), view_(webViewOf(*controller_)) {}

    std::shared_ptr<WebViewController> controller_;
    FakeWebView& view_;
};

TEST_F(LoadTest, WithoutADocumentLoadsAtOnce) {
    // No document is open, so no keep-safe script runs and the load happens at once, with the same
    // 60 second timeout as the start page.
    controller_->load("orb/index.html");

    EXPECT_THAT(loadedUrls(view_),
                ElementsAre("vxoffice://app/index.html", "vxoffice://app/orb/index.html"));
    EXPECT_THAT(view_.scriptSources(), IsEmpty());
    EXPECT_EQ(view_.loads().back().timeoutSeconds, 60);
}

TEST_F(LoadTest, RefusesAPathThatIsNoAppPath) {
    // A document is open, so an accepted path would first run the keep-safe script. Its absence
    // shows both paths were refused before that step.
    controller_->setOpenDocument("d1", OfficeApp::doc, "Notes");

    controller_->load("/etc/passwd");
    controller_->load("doc/../../secret.html");
    // A full second is longer than the delay a deferred load would use, so any scheduled load
    // would have run by now.
    platform_.queue().advance(1);

    EXPECT_EQ(view_.loads().size(), 1u);
    EXPECT_THAT(view_.scriptSources(), IsEmpty());
}

TEST_F(LoadTest, WithADocumentAsksThePageToSaveAndLoadsAfterThreeTenthsAndAHalf) {
    controller_->setOpenDocument("d1", OfficeApp::doc, "Notes");

    // The load is deferred by 0.35 seconds after the keep-safe script. At 0.34 only the start page
    // is loaded, and a further 0.01 brings the second load.
    controller_->load("video/index.html");

    EXPECT_THAT(view_.scriptSources(), ElementsAre(kKeepSafe));
    platform_.queue().advance(0.34);
    EXPECT_EQ(view_.loads().size(), 1u);
    platform_.queue().advance(0.01);
    EXPECT_THAT(loadedUrls(view_),
                ElementsAre("vxoffice://app/index.html", "vxoffice://app/video/index.html"));
}

TEST_F(LoadTest, LoadsNothingWhenTheControllerGoesWithinTheDelay) {
    controller_->setOpenDocument("d1", OfficeApp::doc, "Notes");
    controller_->load("video/index.html");

    // The last strong reference is dropped during the delay. The pending task neither keeps the
    // controller alive nor loads into the released view.
    controller_.reset();
    platform_.queue().advance(1);

    EXPECT_TRUE(view_.released());
    EXPECT_EQ(view_.loads().size(), 1u);
}

TEST_F(LoadTest, RunScriptEvaluatesInThePageWorld) {
    // runScript passes the source unchanged and evaluates it in the page world, the one with an
    // empty name.
    controller_->runScript("window.vxOnActivate && window.vxOnActivate()");

    ASSERT_EQ(view_.scripts().size(), 1u);
    EXPECT_EQ(view_.scripts()[0].source, "window.vxOnActivate && window.vxOnActivate()");
    EXPECT_EQ(view_.scripts()[0].world, "");
}

TEST_F(NoWebViewTest, LoadsAndEvaluatesNothing) {
    // Created with no start path and never given a view, the controller makes loadPage, runScript
    // and sendKey each do nothing, and no web view gets built.
    auto controller = WebViewController::create(context_, std::nullopt);

    controller->loadPage("doc/index.html");
    controller->runScript("1");
    controller->sendKey('b', false);

    EXPECT_THAT(platform_.webViews(), IsEmpty());
}

// --- New document -----------------------------------------------------------------------------

class NewDocumentTest : public ControllerFixture {
protected:
    NewDocumentTest() : controller_(shownController()), view_(webViewOf(*controller_)) {
        // The scene is given so that new-window requests can name this scene as their requester.
        controller_->setScene(scene_);
    }

    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    std::shared_ptr<WebViewController> controller_;
    FakeWebView& view_;
};

TEST_F(NewDocumentTest, ForTheShownAppSendsTheNewCommandAndNavigatesNowhere) {
    view_.setUrl("vxoffice://app/sheets/editor.html?id=q1");
    // The shown URL and the open document both name sheets, which selects the in-page command
    // instead of a navigation.
    controller_->setOpenDocument("q1", OfficeApp::sheets, "Budget");

    controller_->newDocument(OfficeApp::sheets);
    // Advancing one second shows that no delayed load was scheduled either.
    platform_.queue().advance(1);

    EXPECT_THAT(view_.scriptSources(),
                ElementsAre("window.vxCommand && window.vxCommand(\"new\")"));
    EXPECT_EQ(view_.loads().size(), 1u);
    EXPECT_THAT(windows_.sceneRequests, IsEmpty());
}

TEST_F(NewDocumentTest, WithADocumentOpenAsksForANewWindowAndKeepsThisOne) {
    view_.setUrl("vxoffice://app/doc/editor.html?id=d1");
    controller_->setOpenDocument("d1", OfficeApp::doc, "Letter");

    // A different app while a document is open asks the window system for a scene whose activity
    // opens that app's index with new=1. This window keeps its page and its document id.
    controller_->newDocument(OfficeApp::slides);
    platform_.queue().advance(1);

    ASSERT_EQ(windows_.sceneRequests.size(), 1u);
    EXPECT_EQ(windows_.sceneRequests[0].activity, UserActivity::window("slides/index.html?new=1"));
    EXPECT_EQ(windows_.sceneRequests[0].requester.lock(), scene_);
    EXPECT_EQ(view_.loads().size(), 1u);
    EXPECT_THAT(view_.scriptSources(), IsEmpty());
    EXPECT_EQ(controller_->docId(), "d1");
}

TEST_F(NewDocumentTest, WithoutADocumentLoadsTheAppHere) {
    view_.setUrl("vxoffice://app/doc/index.html");

    // No document is open, so the controller navigates in this window at once, with no delay and
    // no window request.
    controller_->newDocument(OfficeApp::slides);

    EXPECT_EQ(view_.loads().back().url, "vxoffice://app/slides/index.html?new=1");
    EXPECT_THAT(windows_.sceneRequests, IsEmpty());
}

TEST_F(NewDocumentTest, WithOneWindowOnlyLoadsHereAfterTheKeepSafeCall) {
    // When the platform allows only one window, the new document must reuse this one. The
    // keep-safe script therefore runs first and the load follows after the same 0.35 second delay.
    windows_.multipleWindows = false;
    controller_->setOpenDocument("d1", OfficeApp::doc, "Letter");

    controller_->newDocument(OfficeApp::pdf);
    platform_.queue().advance(0.35);

    EXPECT_THAT(view_.scriptSources(), ElementsAre(kKeepSafe));
    EXPECT_EQ(view_.loads().back().url, "vxoffice://app/pdf/index.html?new=1");
    EXPECT_THAT(windows_.sceneRequests, IsEmpty());
}

// --- Editing keys -----------------------------------------------------------------------------

struct SendKeyCase {
    char key;
    bool shift;
    std::string script;
};

class SendKeyTest : public ControllerFixture, public ::testing::WithParamInterface<SendKeyCase> {};

TEST_P(SendKeyTest, CallsTheKeyBridgeWithTheKeyAndTheShiftFlag) {
    auto controller = shownController();

    controller->sendKey(GetParam().key, GetParam().shift);

    EXPECT_THAT(webViewOf(*controller).scriptSources(), ElementsAre(GetParam().script));
}

// The key is written as a quoted JavaScript string, and shift as a JavaScript boolean literal.
INSTANTIATE_TEST_SUITE_P(
    Keys, SendKeyTest,
    ::testing::Values(SendKeyCase{'b', false, "window.vxKey && window.vxKey(\"b\", false)"},
                      SendKeyCase{'z', true, "window.vxKey && window.vxKey(\"z\", true)"},
                      SendKeyCase{'f', false, "window.vxKey && window.vxKey(\"f\", false)"}));

// --- Restoration ------------------------------------------------------------------------------

struct RestorationCase {
    std::string url;
    std::optional<std::string> docId;
    std::optional<OfficeApp> docApp;
    std::string path;
};

class RestorationTest : public ControllerFixture,
                        public ::testing::WithParamInterface<RestorationCase> {};

TEST_P(RestorationTest, ReopensTheDocumentElseTheAppElseTheStartPage) {
    auto controller = shownController();
    webViewOf(*controller).setUrl(GetParam().url);
    // The document name plays no part in restoration and is passed as nullopt; only the id and the
    // app matter.
    controller->setOpenDocument(GetParam().docId, GetParam().docApp, std::nullopt);

    auto activity = controller->restorationActivity();

    // The activity type is fixed, and only the path in userInfo varies from case to case.
    EXPECT_EQ(activity.type, "com.corbanix.vxoffice.window");
    EXPECT_EQ(activity.userInfo, Json({{"path", GetParam().path}}));
}

// An open document with a known app keeps the editor path with its percent-escaped id. Otherwise
// the path is the shown page's path after the scheme root, down to index.html for the start page.
INSTANTIATE_TEST_SUITE_P(
    Choices, RestorationTest,
    ::testing::Values(RestorationCase{"vxoffice://app/doc/editor.html?id=a%20b", "a b",
                                      OfficeApp::doc, "doc/editor.html?id=a%20b"},
                      RestorationCase{"vxoffice://app/sheets/index.html", std::nullopt,
                                      std::nullopt, "sheets/index.html"},
                      // An id the page reported without an app cannot name an editor.
                      RestorationCase{"vxoffice://app/slides/index.html", "s1", std::nullopt,
                                      "slides/index.html"},
                      RestorationCase{"vxoffice://app/index.html", std::nullopt, std::nullopt,
                                      "index.html"}));

}  // namespace
}  // namespace vx::test
