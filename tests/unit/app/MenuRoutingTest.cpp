/*
 * Checks where each menu action goes once the app performs it: a script in the active window's
 * page, a page load there, a panel or browser request for that window, a file picker over it, or a
 * window opened or closed. MenuRoutingTest opens two page windows, makes the second active, and
 * records each web view's scripts and loads after setup. Every test compares later counts against
 * that baseline to prove the other window was left alone. Actions that defer work through the fake
 * platform queue are followed by advancing or draining it before the checks.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "fakes/RecordingPanels.h"

namespace vx::test {
namespace {

// Two windows, the second one active; each page is an app page so "All Files" has somewhere to go.
class MenuRoutingTest : public AppFixture {
protected:
    void SetUp() override {
        // Activation connects the first window's scene.
        app_.applicationDidActivate();
        first_ = scenes_.connectedScenes()[0];
        webViewOf(*first_).setUrl("vxoffice://app/doc/index.html");
        second_ = openWindow("sheets/index.html");
        windowOf(*second_).setActive(true);
        // Baselines are taken last, after the second window is opened and made active, so setup's
        // own scripts and loads never count toward an action's effect.
        firstBefore_ = effects(*first_);
        secondBefore_ = effects(*second_);
    }

    // Scripts run and pages loaded in a scene's web view.
    std::size_t effects(const Scene& scene) {
        // Scripts and loads are summed into one count, so a rise of exactly 1 means the action did
        // one thing in that page, either a script or a load.
        auto& view = webViewOf(scene);
        return view.scripts().size() + view.loads().size();
    }

    std::shared_ptr<Scene> first_;
    std::shared_ptr<Scene> second_;
    std::size_t firstBefore_ = 0;
    std::size_t secondBefore_ = 0;
};

// Action performed, and the exact script source expected in the active page.
struct ScriptCase {
    std::string action;
    std::string script;
};

class PageScriptTest : public MenuRoutingTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(PageScriptTest, RunsItsScriptOnceInTheActiveWindowsPage) {
    app_.perform(GetParam().action);
    // Advancing the queue by a second lets any deferred work run; exactly one effect is still
    // expected.
    platform_.queue().advance(1);

    EXPECT_EQ(effects(*first_), firstBefore_);
    // ASSERT stops the test before back() is read if the action had no effect.
    ASSERT_EQ(effects(*second_), secondBefore_ + 1);
    EXPECT_EQ(webViewOf(*second_).scriptSources().back(), GetParam().script);
}

// Each script guards its call with "window.x &&", so a page lacking that function skips it instead
// of throwing. Page commands go through vxCommand by name, editing keys through vxKey with a shift
// flag that is true only for Redo, and Orb actions through vxOrb.
INSTANTIATE_TEST_SUITE_P(
    Actions, PageScriptTest,
    ::testing::Values(
        ScriptCase{"menuNew", "window.vxCommand && window.vxCommand(\"new\")"},
        ScriptCase{"menuSave", "window.vxCommand && window.vxCommand(\"save\")"},
        ScriptCase{"menuPrint", "window.vxCommand && window.vxCommand(\"print\")"},
        ScriptCase{"menuPresent", "window.vxCommand && window.vxCommand(\"present\")"},
        ScriptCase{"menuPresenter", "window.vxCommand && window.vxCommand(\"presenter\")"},
        ScriptCase{"menuBold", "window.vxKey && window.vxKey(\"b\", false)"},
        ScriptCase{"menuItalic", "window.vxKey && window.vxKey(\"i\", false)"},
        ScriptCase{"menuUnderline", "window.vxKey && window.vxKey(\"u\", false)"},
        ScriptCase{"menuUndo", "window.vxKey && window.vxKey(\"z\", false)"},
        ScriptCase{"menuRedo", "window.vxKey && window.vxKey(\"z\", true)"},
        ScriptCase{"menuSelectAll", "window.vxKey && window.vxKey(\"a\", false)"},
        ScriptCase{"menuFind", "window.vxKey && window.vxKey(\"f\", false)"},
        ScriptCase{"menuOrb", "window.vxOrb && window.vxOrb.command()"},
        ScriptCase{"menuListen", "window.vxOrb && window.vxOrb.listen()"},
        ScriptCase{"menuNotes", "window.vxOrb && window.vxOrb.run(\"my notes\")"},
        ScriptCase{"menuOrbSettings", "window.vxOrbOpenSettings && window.vxOrbOpenSettings({})"},
        // The page shows the spreadsheet app already, so a new spreadsheet is the page's command.
        ScriptCase{"menuNewSheet", "window.vxCommand && window.vxCommand(\"new\")"}),
    [](const auto& info) { return info.param.action; });

// Action performed, and the URL the active window must load.
struct LoadCase {
    std::string action;
    std::string url;
};

class PageLoadTest : public MenuRoutingTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PageLoadTest, LoadsItsPageInTheActiveWindow) {
    app_.perform(GetParam().action);
    platform_.queue().advance(1);

    EXPECT_EQ(effects(*first_), firstBefore_);
    ASSERT_EQ(effects(*second_), secondBefore_ + 1);
    // Loads are checked by URL only.
    EXPECT_EQ(webViewOf(*second_).loads().back().url, GetParam().url);
}

// New documents of apps other than the one shown load that app's page with new=1; menuHome loads
// the start page because the active page is the spreadsheet one.
INSTANTIATE_TEST_SUITE_P(
    Actions, PageLoadTest,
    ::testing::Values(LoadCase{"menuHome", "vxoffice://app/index.html"},
                      LoadCase{"menuLibrary", "vxoffice://app/orb/index.html"},
                      LoadCase{"menuVideos", "vxoffice://app/video/index.html"},
                      LoadCase{"menuNewDoc", "vxoffice://app/doc/index.html?new=1"},
                      LoadCase{"menuNewLumra", "vxoffice://app/lumra/index.html?new=1"},
                      LoadCase{"menuNewSlides", "vxoffice://app/slides/index.html?new=1"},
                      LoadCase{"menuNewPdf", "vxoffice://app/pdf/index.html?new=1"}),
    [](const auto& info) { return info.param.action; });

TEST_F(MenuRoutingTest, PanelActionsToggleTheirPanelOverTheActivePage) {
    auto panels = std::make_shared<RecordingPanels>();
    // Panel requests are recorded instead of shown.
    context_.panels = panels;

    for (const auto* action : {"menuAssistant", "menuSocial", "menuWatch", "menuMail"}) {
        // No queue advance: each panel request is recorded as its action is performed.
        app_.perform(action);
    }

    ASSERT_EQ(panels->requests.size(), 4u);
    std::vector<std::string> kinds;
    // Each record is (call, controller, request).
    for (const auto& [call, controller, request] : panels->requests) {
        EXPECT_EQ(call, "panel");
        EXPECT_EQ(controller, second_->rootController().get());
        // Every panel action asks for a toggle; the four differ only in kind.
        EXPECT_EQ(request["show"], "toggle");
        kinds.push_back(request["kind"]);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"ai", "social", "watch", "mail"}));
}

TEST_F(MenuRoutingTest, BrowserAndOpenActOnTheActiveWindow) {
    auto browser = std::make_shared<RecordingBrowser>();
    context_.browser = browser;

    app_.perform("menuBrowser");
    // Browser opens with no URL, no query and no new tab over the active window's controller, and
    // Open asks the fake file picker with the active window as parent.
    app_.perform("menuOpen");

    ASSERT_EQ(browser->openings.size(), 1u);
    EXPECT_EQ(browser->openings[0].controller, second_->rootController().get());
    EXPECT_EQ(browser->openings[0].url, "");
    EXPECT_EQ(browser->openings[0].query, std::nullopt);
    EXPECT_FALSE(browser->openings[0].newTab);
    ASSERT_EQ(platform_.fakeFilePicker().requests().size(), 1u);
    EXPECT_EQ(platform_.fakeFilePicker().requests()[0].parent, &second_->window());
}

TEST_F(MenuRoutingTest, HomeOnTheStartPageDoesNothing) {
    // The active page already is the start page, so going home loads nothing.
    webViewOf(*second_).setUrl("vxoffice://app/index.html");
    app_.perform("menuHome");
    EXPECT_EQ(effects(*second_), secondBefore_);
}

TEST_F(MenuRoutingTest, HomeWithADocumentOpenKeepsItSafeFirst) {
    // With a document open, home first runs the keep-safe script and only then loads the start
    // page.
    second_->rootController()->setOpenDocument("7", OfficeApp::sheets, "Budget");
    app_.perform("menuHome");
    EXPECT_EQ(webViewOf(*second_).scriptSources().back(),
              "window.__vxKeepSafe && window.__vxKeepSafe()");
    // The load waits on the queue; advancing 0.35 s of queue time is enough for it here.
    platform_.queue().advance(0.35);
    EXPECT_EQ(webViewOf(*second_).loads().back().url, "vxoffice://app/index.html");
}

TEST_F(MenuRoutingTest, WithoutAnActiveWindowPageActionsGoToTheFirstWindow) {
    windowOf(*second_).setActive(false);
    // The second window's baseline is taken again after it is made inactive.
    secondBefore_ = effects(*second_);

    app_.perform("menuSave");
    app_.perform("menuBold");

    EXPECT_EQ(effects(*second_), secondBefore_);
    // The first window ran exactly these two scripts, in the order performed, and none before
    // them.
    EXPECT_EQ(webViewOf(*first_).scriptSources(),
              (std::vector<std::string>{"window.vxCommand && window.vxCommand(\"save\")",
                                        "window.vxKey && window.vxKey(\"b\", false)"}));
}

TEST_F(MenuRoutingTest, NewWindowOpensTheStartPageAskedForByTheFrontWindow) {
    app_.perform("menuNewWindow");
    // The new window is only requested here; its scene connects when the queue drains, so the
    // count is still 2 now.
    EXPECT_EQ(scenes_.connectedScenes().size(), 2u);
    platform_.queue().drain();

    ASSERT_EQ(scenes_.connectedScenes().size(), 3u);
    // The third scene opens on the start page, and neither existing page gets a script or a load.
    EXPECT_EQ(webViewOf(*scenes_.connectedScenes()[2]).url(), "vxoffice://app/index.html");
    EXPECT_EQ(effects(*first_), firstBefore_);
    EXPECT_EQ(effects(*second_), secondBefore_);
}

TEST_F(MenuRoutingTest, CloseWindowClosesTheActiveWindowOnly) {
    app_.perform("menuCloseWindow");
    // Closing first runs a script in the active page; the test completes it with a null success,
    // and the window is gone only after that and a drain.
    webViewOf(*second_).scripts().back().done(ScriptResult::success(Json(nullptr)));
    platform_.queue().drain();

    EXPECT_EQ(scenes_.connectedScenes(), std::vector<std::shared_ptr<Scene>>{first_});
}

TEST_F(MenuRoutingTest, AnUnknownActionDoesNothing) {
    // menuNothing has no route, and for cut, which the system performs, the app does nothing, so
    // neither touches either page.
    app_.perform("menuNothing");
    app_.perform("cut");
    EXPECT_EQ(effects(*first_), firstBefore_);
    EXPECT_EQ(effects(*second_), secondBefore_);
}

TEST_F(AppFixture, WithNoWindowPageCommandsDoNothingAndNewWindowOpensOne) {
    // Without activation no window exists: page commands find no page, and New Window creates no
    // web view until the queue drains.
    app_.perform("menuSave");
    app_.perform("menuRedo");
    app_.perform("menuNewWindow");
    EXPECT_TRUE(platform_.webViews().empty());
    platform_.queue().drain();

    // Draining yields exactly one scene, on the start page.
    ASSERT_EQ(scenes_.connectedScenes().size(), 1u);
    EXPECT_EQ(webViewOf(*scenes_.connectedScenes()[0]).url(), "vxoffice://app/index.html");
}

}  // namespace
}  // namespace vx::test
