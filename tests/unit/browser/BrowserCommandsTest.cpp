/*
 * Exercises the browser view controller's commands through the fixture's fake view and pages: zoom
 * steps, keys and toolbar buttons, the AI menu, and the app's main-menu actions while the browser
 * is in front. Most tests start from openTwoTabs, which restores two saved tabs with the second
 * one current, so each check can also confirm that the first tab was left alone. Menu actions go
 * through the context's browser opener together with the host controller. Their effects are read
 * back as scripts recorded on a fake page, requests to the recording panels, focus counts on the
 * view, or loads of the host's own page.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "BrowserFixture.h"

namespace vx::test {
namespace {

using Browser = BrowserViewController;

constexpr const char* kA = "https://a.example/";
constexpr const char* kB = "https://b.example/";

class BrowserCommandsTest : public BrowserFixture {
protected:
    void openTwoTabs() {
        // Saves tabs A and B with position 1 current, so B is in front after opening and A gets
        // its page only once page(0) shows it.
        saveTabs(Json::array({kA, kB}), 1);
        openBrowser();
    }
    bool menu(const std::string& action) {
        // Returns what handleMenuAction returns, which these tests read as whether the browser
        // took the action.
        return context_.browser->handleMenuAction(*controller_, action);
    }
};

// --- Zoom -------------------------------------------------------------------------------------

struct ZoomCase {
    const char* action;
    double from;
    double to;
};

std::ostream& operator<<(std::ostream& out, const ZoomCase& row) {
    return out << row.action << " from " << row.from;
}

class BrowserZoomTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(BrowserZoomTest, StaysWithinItsBounds) {
    // The rows show steps of 0.1 clamped to 0.3 through 3.0: 2.95 in gives 3.0, not 3.05, 0.35 out
    // gives 0.3, and reset gives 1.0 from any level.
    EXPECT_DOUBLE_EQ(Browser::zoomAfter(GetParam().action, GetParam().from), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BrowserZoomTest,
    ::testing::Values(ZoomCase{Browser::kZoomIn, 1.0, 1.1}, ZoomCase{Browser::kZoomIn, 2.95, 3.0},
                      ZoomCase{Browser::kZoomIn, 3.0, 3.0}, ZoomCase{Browser::kZoomOut, 1.0, 0.9},
                      ZoomCase{Browser::kZoomOut, 0.35, 0.3}, ZoomCase{Browser::kZoomOut, 0.3, 0.3},
                      ZoomCase{Browser::kZoomReset, 2.4, 1.0}));

TEST_F(BrowserCommandsTest, ZoomBelongsToTheCurrentTabAlone) {
    openTwoTabs();
    // Three steps from 1.0 give 1.3 on tab B alone, while tab A keeps 1.0.
    for (int i = 0; i < 3; ++i) view().press(Browser::kZoomIn);
    EXPECT_DOUBLE_EQ(page(1).zoom(), 1.3);
    EXPECT_DOUBLE_EQ(page(0).zoom(), 1.0);
    view().press(Browser::kZoomReset);
    EXPECT_DOUBLE_EQ(page(1).zoom(), 1.0);
}

// --- Keys and buttons -------------------------------------------------------------------------

TEST_F(BrowserCommandsTest, ReloadStopsALoadingPageAndReloadsALoadedOne) {
    openTwoTabs();
    // Marks the page as loading at 0.2 progress, so tapping the reload button stops it instead of
    // reloading.
    currentPage().changeLoading(true, 0.2);
    view().tap(BrowserButton::reload);
    EXPECT_EQ(currentPage().stops(), 1);
    EXPECT_EQ(currentPage().reloads(), 0);
    // The reload key then reloads, bringing the page's reload count to one.
    view().press(Browser::kReload);
    EXPECT_EQ(currentPage().reloads(), 1);
}

TEST_F(BrowserCommandsTest, BackForwardAndCloseActOnTheCurrentTab) {
    openTwoTabs();
    view().tap(BrowserButton::back);
    view().press(Browser::kForward);
    // Both moves land on tab B, the current one, and tab A records none.
    EXPECT_EQ(page(1).backs(), 1);
    EXPECT_EQ(page(1).forwards(), 1);
    EXPECT_EQ(page(0).backs(), 0);
    view().press(Browser::kCloseTab);
    // Closing the current tab B leaves only A.
    EXPECT_EQ(tabUrls(), (std::vector<std::string>{kA}));
}

TEST_F(BrowserCommandsTest, EscapeEndsTheEditingFirstThenClosesTheOrbsPanels) {
    openTwoTabs();
    view().type("half typed");
    // The first Escape only ends the address editing and runs no script on the page.
    view().press(Browser::kEscape);
    EXPECT_FALSE(view().isEditingAddress());
    EXPECT_TRUE(currentPage().scripts().empty());
    // The second Escape runs the close-panels script, once, in the Orb's world.
    view().press(Browser::kEscape);
    ASSERT_EQ(currentPage().scripts().size(), 1u);
    EXPECT_EQ(currentPage().scripts()[0].source, Browser::kClosePanelsScript);
    EXPECT_EQ(currentPage().scripts()[0].world, BrowserOpener::kOrbWorld);
}

TEST_F(BrowserCommandsTest, OpenLocationFocusesTheAddressAMomentLater) {
    openTwoTabs();
    view().press(Browser::kFocusAddress);
    EXPECT_EQ(view().focusCount(), 0);
    // Focus comes 0.2 seconds later on the fake queue: at 0.19 it has not happened, and at 0.20 it
    // has, exactly once.
    platform_.queue().advance(0.19);
    EXPECT_EQ(view().focusCount(), 0);
    platform_.queue().advance(0.01);
    EXPECT_EQ(view().focusCount(), 1);
}

TEST_F(BrowserCommandsTest, LeavingKeepsTheTabsAndSilencesTheOrbsListening) {
    openTwoTabs();
    view().type("x");
    // Leaving hides the browser, ends the editing, calls the fixture's silence callback once,
    // keeps both tabs and clears the window's shown browser.
    view().tap(BrowserButton::leave);
    EXPECT_FALSE(browser().isShown());
    EXPECT_FALSE(view().isEditingAddress());
    EXPECT_EQ(silencedVoices_, 1);
    EXPECT_EQ(browser().tabs().size(), 2u);
    EXPECT_EQ(window().shownBrowser(), nullptr);
}

// --- The "✦ AI" menu --------------------------------------------------------------------------

TEST_F(BrowserCommandsTest, TheAiMenuOpensAssistantsAndAsksTheHostForPanels) {
    openTwoTabs();
    const auto& entries = view().configuration().aiMenu;
    // Six entries, the first titled Claude; choosing entry 1 opens chatgpt.com in a third tab, and
    // choosing it again adds no fourth.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].title, "Claude");
    view().choose(1);
    EXPECT_EQ(browser().tabs().size(), 3u);
    EXPECT_EQ(currentPage().url(), "https://chatgpt.com/");
    view().choose(1);
    EXPECT_EQ(browser().tabs().size(), 3u);

    // Cleared so that only the requests from the choices below are counted.
    panels_->requests.clear();
    view().choose(3);
    view().choose(4);
    view().choose(5);
    view().choose(6);
    // These five choices, -1 among them, give exactly three panel requests, in this order: a plain
    // assistant show, then the social and watch kinds.
    view().choose(-1);
    ASSERT_EQ(panels_->requests.size(), 3u);
    EXPECT_EQ(panels_->requests[0].call, "assistant");
    EXPECT_EQ(panels_->requests[0].request, (Json{{"show", true}}));
    EXPECT_EQ(panels_->requests[1].request, (Json{{"kind", "social"}, {"show", true}}));
    EXPECT_EQ(panels_->requests[2].request, (Json{{"kind", "watch"}, {"show", true}}));
}

// --- The main menu while the browser is in front ----------------------------------------------

struct MenuCase {
    const char* action;
    const char* script;  // none: no script
    const char* world;
    bool typing = false;  // the page takes the keyboard for what the Orb shows
};

std::ostream& operator<<(std::ostream& out, const MenuCase& row) {
    return out << row.action;
}

class BrowserMenuScriptTest : public BrowserCommandsTest,
                              public ::testing::WithParamInterface<MenuCase> {};

TEST_P(BrowserMenuScriptTest, RunsInTheCurrentTab) {
    openTwoTabs();
    const auto focused = view().pageFocused();
    EXPECT_TRUE(menu(GetParam().action));
    // pageFocused rises by one only for the rows marked typing, and stays put for the others.
    EXPECT_EQ(view().pageFocused(), focused + (GetParam().typing ? 1 : 0));
    ASSERT_EQ(currentPage().scripts().size(), 1u);
    EXPECT_EQ(currentPage().scripts()[0].source, GetParam().script);
    EXPECT_EQ(currentPage().scripts()[0].world, GetParam().world);
    // Tab A records no script, so a menu action reaches the current tab only.
    EXPECT_TRUE(page(0).scripts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Menu, BrowserMenuScriptTest,
    ::testing::Values(
        MenuCase{"menuUndo", "document.execCommand('undo')", ""},
        MenuCase{"menuRedo", "document.execCommand('redo')", ""},
        MenuCase{"menuSelectAll", "document.execCommand('selectAll')", ""},
        MenuCase{"menuBold", "document.execCommand('bold')", ""},
        MenuCase{"menuItalic", "document.execCommand('italic')", ""},
        MenuCase{"menuUnderline", "document.execCommand('underline')", ""},
        MenuCase{"menuFind", "window.vxOrb && window.vxOrb.run('find')", "vx-orb", true},
        MenuCase{"menuSave", "window.vxOrb && window.vxOrb.run('save page')", "vx-orb"},
        MenuCase{"menuListen", "window.vxOrb && window.vxOrb.listen()", "vx-orb"},
        MenuCase{"menuNotes", "window.vxOrb && window.vxOrb.run('my notes')", "vx-orb"},
        MenuCase{"menuOrbSettings", "window.vxOrbOpenSettings && window.vxOrbOpenSettings()",
                 "vx-orb", true},
        MenuCase{"menuOrb", Browser::kOrbCommandScript, "vx-orb"}),
    [](const auto& info) { return std::string(info.param.action); });

TEST_F(BrowserCommandsTest, TheMenuReachesTheBrowserOnlyWhileItIsShown) {
    // Before the browser opens, the action is not taken; while it is shown, menuPresenter,
    // menuPresent and menuBrowser are taken without any page script, menuNewWindow is not, and
    // after leave() menuBold is refused again.
    EXPECT_FALSE(menu("menuBold"));
    openTwoTabs();
    EXPECT_TRUE(menu("menuPresenter"));
    EXPECT_TRUE(menu("menuPresent"));
    EXPECT_TRUE(menu("menuBrowser"));
    EXPECT_FALSE(menu("menuNewWindow"));
    EXPECT_TRUE(currentPage().scripts().empty());
    browser().leave();
    EXPECT_FALSE(menu("menuBold"));
}

TEST_F(BrowserCommandsTest, TheOrbCommandFocusesTheAddressUnlessThePagesOrbTookIt) {
    openTwoTabs();
    // Only a result of JSON true counts as the page's Orb having taken the keyboard; false, 1 and
    // no value all let the address take focus after the delay.
    const Json answers[] = {true, false, 1, nullptr};
    for (const auto& answer : answers) {
        const auto focused = view().focusCount();
        const auto pageFocused = view().pageFocused();
        menu("menuOrb");
        auto& done = currentPage().scripts().back().done;
        // The null row is passed as a success that carries no value.
        done(ScriptResult::success(answer.is_null() ? std::nullopt : std::optional<Json>(answer)));
        platform_.queue().advance(Browser::kFocusAddressDelaySeconds);
        EXPECT_EQ(view().focusCount(), focused + (answer == true ? 0 : 1)) << answer;
        // Taken, the Orb's command box gets what is typed next.
        EXPECT_EQ(view().pageFocused(), pageFocused + (answer == true ? 1 : 0)) << answer;
    }
    const auto focused = view().focusCount();
    menu("menuOrb");
    // A failed script also falls back to focusing the address.
    currentPage().scripts().back().done(ScriptResult::failure("no orb"));
    platform_.queue().advance(Browser::kFocusAddressDelaySeconds);
    EXPECT_EQ(view().focusCount(), focused + 1);
}

struct LeaveCase {
    const char* action;
    const char* page;
};

std::ostream& operator<<(std::ostream& out, const LeaveCase& row) {
    return out << row.action;
}

class BrowserLeaveTest : public BrowserCommandsTest,
                         public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(BrowserLeaveTest, LeavesAndTheHostLoadsItsPage) {
    // The host's view is loaded first, so that webViewBehind finds a host page whose loads can be
    // counted.
    controller_->loadView();
    openTwoTabs();
    auto& hostPage = *platform_.webViewBehind(controller_->webView());
    const auto loads = hostPage.loads().size();
    EXPECT_TRUE(menu(GetParam().action));
    EXPECT_FALSE(browser().isShown());
    EXPECT_EQ(silencedVoices_, 1);
    // Exactly one new load on the host, and its url contains the row's page path.
    ASSERT_EQ(hostPage.loads().size(), loads + 1);
    EXPECT_NE(hostPage.loads().back().url.find(GetParam().page), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Menu, BrowserLeaveTest,
                         ::testing::Values(LeaveCase{"menuHome", "/index.html"},
                                           LeaveCase{"menuLibrary", "/orb/index.html"},
                                           LeaveCase{"menuVideos", "/video/index.html"}),
                         [](const auto& info) { return std::string(info.param.action); });

TEST_F(BrowserCommandsTest, PanelCommandsToggleTheHostsPanels) {
    openTwoTabs();
    panels_->requests.clear();
    // Each of the four actions is taken and sends one toggle request; the first has kind ai and
    // the last has kind mail.
    for (const char* action : {"menuAssistant", "menuSocial", "menuWatch", "menuMail"}) {
        EXPECT_TRUE(menu(action));
    }
    ASSERT_EQ(panels_->requests.size(), 4u);
    EXPECT_EQ(panels_->requests[0].request, (Json{{"kind", "ai"}, {"show", "toggle"}}));
    EXPECT_EQ(panels_->requests[3].request, (Json{{"kind", "mail"}, {"show", "toggle"}}));
}

TEST_F(BrowserCommandsTest, NewOpensATabAndPrintPrintsTheCurrentPageUnderItsName) {
    openTwoTabs();
    // The print job is named after the page title.
    currentPage().changeTitle("Bee page");
    EXPECT_TRUE(menu("menuPrint"));
    EXPECT_EQ(currentPage().printJobs(), (std::vector<std::string>{"Bee page"}));
    EXPECT_TRUE(menu("menuNew"));
    EXPECT_EQ(browser().tabs().size(), 3u);
}

TEST_F(BrowserCommandsTest, PageFullScreenFollowsOnlyTheCurrentTab) {
    openTwoTabs();
    // A full-screen report from tab A, which is not current, is ignored.
    browser().pageFullscreenChanged(&page(0), true);
    EXPECT_FALSE(browser().isPageFull());
    browser().pageFullscreenChanged(&browser().current()->webView(), true);
    EXPECT_TRUE(browser().isPageFull());
    // Selecting another tab ends the page's own full screen first.
    browser().selectTab(*browser().tabs()[0]);
    EXPECT_FALSE(browser().isPageFull());
    // Tab B, the tab being left, got exactly the exit-full-screen script.
    EXPECT_EQ(page(1).scriptSources(), (std::vector<std::string>{Browser::kExitFullscreenScript}));
}

}  // namespace
}  // namespace vx::test
