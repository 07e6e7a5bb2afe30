/*
 * Unit tests for the tabbed browser, driven through BrowserFixture, which supplies a fake platform
 * with a manually advanced timer queue, a settings store, a fake window, view and panels, and fake
 * pages whose loads, stops, releases and address, title or loading changes can be read or
 * triggered. Most tests store a tab list and current position with saveTabs, call openBrowser,
 * then act through the browser, the view or a page. They check the tabs, the chips, the stored
 * keys and how many pages the platform made. Parameterized suites put restoring, delayed saving,
 * closing, self-closing and site focusing into tables, with each row named by its operator<< and
 * the name lambda. Time moves only when a test advances or drains the queue, by the browser's own
 * delay constants.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "BrowserFixture.h"

namespace vx::test {
namespace {

using Browser = BrowserViewController;

// kB carries a path, so its address differs from the host-only chip title "b.example" that the
// tests expect.
constexpr const char* kA = "https://a.example/";
constexpr const char* kB = "https://b.example/page";
constexpr const char* kC = "https://c.example/";
constexpr const char* kD = "https://d.example/";

// An empty subclass, so plain TEST_F cases group under this suite name; all state comes from
// BrowserFixture.
class BrowserTabsTest : public BrowserFixture {};

// --- Opening ----------------------------------------------------------------------------------

TEST_F(BrowserTabsTest, TheFirstOpeningWithNothingShowsOneNewTabPageOverTheWindow) {
    // No arguments, with nothing saved in settings beforehand.
    openBrowser();
    ASSERT_EQ(browser().tabs().size(), 1u);
    EXPECT_EQ(currentPage().htmlLoads().size(), 1u);
    EXPECT_EQ(currentPage().url(), "about:blank");
    EXPECT_EQ(window().shownBrowser(), &view());
    EXPECT_TRUE(browser().isShown());
    ASSERT_FALSE(panels_->requests.empty());
    // The last request recorded on panels_ is a "raise".
    EXPECT_EQ(panels_->requests.back().call, "raise");
    EXPECT_EQ(view().page(), &browser().current()->webView());
    // The address is focused a moment later, not at once.
    EXPECT_EQ(view().focusCount(), 0);
    // Advancing by exactly the browser's focus delay fires the pending focus timer and nothing
    // later.
    platform_.queue().advance(Browser::kFocusAddressDelaySeconds);
    EXPECT_EQ(view().focusCount(), 1);
}

TEST_F(BrowserTabsTest, ANewTabWithNothingElseShowsTwoNewTabPages) {
    // The second argument true opens in a new tab; with no address it adds a second new-tab page
    // beside the first.
    openBrowser({}, true);
    ASSERT_EQ(browser().tabs().size(), 2u);
    EXPECT_EQ(page(1).htmlLoads().size(), 1u);
    EXPECT_EQ(currentPosition(), 1u);
}

TEST_F(BrowserTabsTest, AnAddressOpensInANewTabAfterTheReopenedOnes) {
    // Stores kA as the only saved tab, with 0 as the current position, before the browser exists.
    saveTabs(Json::array({kA}), 0);
    openBrowser(kB, true);
    EXPECT_EQ(tabUrls(), (std::vector<std::string>{kA, kB}));
    ASSERT_EQ(page(1).loads().size(), 1u);
    // The new tab's single load uses the browser's load timeout constant.
    EXPECT_EQ(page(1).loads()[0].timeoutSeconds, Browser::kLoadTimeoutSeconds);
    EXPECT_EQ(currentPosition(), 1u);
}

TEST_F(BrowserTabsTest, AQueryInTheCurrentTabReplacesItsPage) {
    saveTabs(Json::array({kA}), 0);
    // Called on the controller directly with false, so the text goes to the current tab. It is
    // trimmed and inner spaces are percent-encoded: "  two words " becomes kSearch +
    // "?q=two%20words".
    controller_->openBrowser({}, std::string("  two words "), false);
    ASSERT_EQ(browser().tabs().size(), 1u);
    EXPECT_EQ(page(0).url(), std::string(kSearch) + "?q=two%20words");
}

TEST_F(BrowserTabsTest, TextThatGivesNoAddressOpensNothing) {
    openBrowser();
    // Whitespace only trims to nothing, so even with new-tab set no tab is added.
    browser().openInput("   ", true);
    EXPECT_EQ(browser().tabs().size(), 1u);
}

TEST_F(BrowserTabsTest, OpeningAgainShowsTheSameBrowserAndTabs) {
    openBrowser(kA, true);
    // leave hides the browser without dropping it, and the window then shows no browser.
    browser().leave();
    EXPECT_FALSE(browser().isShown());
    EXPECT_EQ(window().shownBrowser(), nullptr);
    // The controller's address is kept so the test can compare it after reopening.
    auto* first = &browser();
    openBrowser();
    EXPECT_EQ(&browser(), first);
    EXPECT_EQ(window().shownBrowser(), &view());
    EXPECT_EQ(browser().tabs().size(), 2u);
}

// --- Restoring --------------------------------------------------------------------------------

struct RestoreCase {
    const char* name;
    Json tabs;                      // stored "vx.browser.tabs"; null: none
    Json current;                   // stored "vx.browser.current"; null: none
    std::vector<std::string> urls;  // the tabs reopened; a new-tab page is "about:blank"
    // Zero-based position of the selected tab among the reopened ones.
    std::size_t currentPosition;
};

// Prints only the case name, so gtest failure messages name the row.
std::ostream& operator<<(std::ostream& out, const RestoreCase& row) {
    return out << row.name;
}

class BrowserRestoreTest : public BrowserFixture,
                           public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(BrowserRestoreTest, ReopensTheSavedTabs) {
    const auto& row = GetParam();
    // saveTabs runs when tabs are given; the next line covers a current position stored with no
    // tab list.
    if (!row.tabs.is_null()) saveTabs(row.tabs, row.current);
    if (row.tabs.is_null() && !row.current.is_null()) saveTabs(nullptr, row.current);
    openBrowser();
    EXPECT_EQ(tabUrls(), row.urls);
    EXPECT_EQ(currentPosition(), row.currentPosition);
}

// Rows show the rules for the stored position. A whole number inside the list selects that tab. A
// missing, fractional or text value selects the first tab. -1, 3 (equal to the count) and the
// largest unsigned 64-bit value all end at position 2, the last of three. Entries that are not
// strings, or not addresses the tab would load, are dropped. In those rows the stored 1 ends as
// position 1 of the kept {kA, kB}.
INSTANTIATE_TEST_SUITE_P(
    Saved, BrowserRestoreTest,
    ::testing::Values(
        RestoreCase{"Nothing", nullptr, nullptr, {"about:blank"}, 0},
        RestoreCase{"ThreeWithCurrentOne", Json::array({kA, kB, kC}), 1, {kA, kB, kC}, 1},
        RestoreCase{"CurrentAbsentIsTheFirst", Json::array({kA, kB, kC}), nullptr, {kA, kB, kC}, 0},
        RestoreCase{"FractionalCurrentIsAbsent", Json::array({kA, kB, kC}), 1.5, {kA, kB, kC}, 0},
        RestoreCase{"TextCurrentIsAbsent", Json::array({kA, kB, kC}), "2", {kA, kB, kC}, 0},
        RestoreCase{
            "NegativeCurrentSelectsNothing", Json::array({kA, kB, kC}), -1, {kA, kB, kC}, 2},
        RestoreCase{
            "CurrentBeyondTheTabsSelectsNothing", Json::array({kA, kB, kC}), 3, {kA, kB, kC}, 2},
        RestoreCase{"HugeCurrentSelectsNothing",
                    Json::array({kA, kB, kC}),
                    Json(18446744073709551615ull),
                    {kA, kB, kC},
                    2},
        RestoreCase{"TabsOfTheWrongType", Json(kA), 0, {"about:blank"}, 0},
        RestoreCase{"EntriesThatAreNoAddressesAreSkipped",
                    Json::array({1, kA, "not an address", Json::object(), kB}),
                    1,
                    {kA, kB},
                    1},
        RestoreCase{"AddressesTheTabWouldNotLoadAreDropped",
                    Json::array({"javascript:location='https://c.example/'", kA,
                                 "mailto:someone@c.example", "file:///etc/passwd",
                                 "vxoffice://app/index.html", "httpx://c.example/", kB}),
                    1,
                    {kA, kB},
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

// Script addresses in either letter case and a mailto address are saved ahead of kA; only kA may
// come back.
TEST_F(BrowserTabsTest, ASavedScriptOrDesktopAddressNeverRunsNorLeaves) {
    saveTabs(Json::array({"javascript:location='https://c.example/'", "JavaScript:void(0)",
                          "mailto:someone@c.example", kA}),
             0);
    openBrowser();
    ASSERT_EQ(tabUrls(), std::vector<std::string>{kA});
    // Checks every web view the platform made, not only those still held by tabs, so a load made
    // and dropped would still be caught.
    for (const auto& made : platform_.webViews()) {
        for (const auto& load : made->loads())
            EXPECT_TRUE(load.url.starts_with("http")) << load.url;
    }
    // Nothing was handed to the platform to open outside the browser.
    EXPECT_TRUE(platform_.openedURIs().empty());
}

// Reopened tabs come back with their chips and names at once; a page is made and loads only
// when its tab is shown, the first time.
TEST_F(BrowserTabsTest, ReopeningMakesOnlyThePageInFront) {
    Json saved = Json::array();
    // Twenty saved tabs, with the current at position 3.
    for (int i = 0; i < 20; ++i) saved.push_back("https://site" + std::to_string(i) + ".example/");
    saveTabs(saved, 3);
    // Counted first, so the test compares only the web views that opening makes.
    const auto pagesBefore = platform_.webViews().size();
    openBrowser();
    ASSERT_EQ(browser().tabs().size(), 20u);
    // Exactly one new web view: the one for the tab in front.
    EXPECT_EQ(platform_.webViews().size(), pagesBefore + 1);
    EXPECT_EQ(browser().tabWebViews().size(), 1u);
    EXPECT_EQ(currentPosition(), 3u);
    ASSERT_EQ(currentPage().loads().size(), 1u);
    EXPECT_EQ(currentPage().loads()[0].url, saved[3]);
    EXPECT_EQ(currentPage().loads()[0].timeoutSeconds, Browser::kLoadTimeoutSeconds);
    ASSERT_EQ(view().chips().size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        // Titles come from each saved address's host, with no page loaded for the tab.
        EXPECT_EQ(view().chips()[i].title, "site" + std::to_string(i) + ".example");
    }
    // Reopening leaves the stored list and position as they were.
    EXPECT_EQ(stored(Browser::kTabsKey), saved);
    EXPECT_EQ(stored(Browser::kCurrentKey), 3);

    // Shown, a tab gets its page; shown again, the same page, loaded once.
    auto& shownFirst = currentPage();
    browser().selectTab(*browser().tabs()[7]);
    // Draining runs queued work before the views are counted.
    platform_.queue().drain();
    EXPECT_EQ(platform_.webViews().size(), pagesBefore + 2);
    ASSERT_EQ(currentPage().loads().size(), 1u);
    EXPECT_EQ(currentPage().loads()[0].url, saved[7]);
    browser().selectTab(*browser().tabs()[3]);
    // Returning to tab 3 gives the same page object, with no second load and no new view.
    EXPECT_EQ(&currentPage(), &shownFirst);
    EXPECT_EQ(shownFirst.loads().size(), 1u);
    EXPECT_EQ(platform_.webViews().size(), pagesBefore + 2);
    EXPECT_EQ(stored(Browser::kTabsKey), saved);
}

// Something opened on top of the reopened tabs in the same turn is the only page that loads;
// opened in the current tab, it takes the place of the reopened tab's address.
TEST_F(BrowserTabsTest, APageOpenedOverTheReopenedTabsIsTheOnlyLoad) {
    saveTabs(Json::array({kA, kB}), 0);
    openBrowser(kC, true);
    EXPECT_EQ(tabUrls(), (std::vector<std::string>{kA, kB, kC}));
    // Two pages exist: the first reopened tab's, which never loaded, and kC's, which is the only
    // load.
    EXPECT_EQ(browser().tabWebViews().size(), 2u);
    EXPECT_TRUE(page(0).loads().empty());
    EXPECT_EQ(currentPage().loads().size(), 1u);

    // Dropping the browser, then draining the queue, leaves the full list of three in settings.
    controller_->setBrowser(nullptr);
    platform_.queue().drain();
    EXPECT_EQ(stored(Browser::kTabsKey), Json::array({kA, kB, kC}));
    // false opens kD in the current tab, position 2, so it replaces kC and is that page's only
    // load.
    openBrowser(kD, false);
    EXPECT_EQ(tabUrls(), (std::vector<std::string>{kA, kB, kD}));
    ASSERT_EQ(currentPage().loads().size(), 1u);
    EXPECT_EQ(currentPage().loads()[0].url, kD);
}

// The engine drops the address of a page that never showed (offline, an empty answer): the tab
// keeps the address it asked for, in its chip and in the saved list.
TEST_F(BrowserTabsTest, ATabWhoseLoadFailedKeepsItsAddress) {
    saveTabs(Json::array({kA, kB}), 0);
    openBrowser();
    // An empty address stands for the engine dropping the address of a page that never showed.
    currentPage().changeUrl("");
    browser().openTab(std::string(kC));
    currentPage().changeUrl("");
    EXPECT_EQ(tabUrls(), (std::vector<std::string>{kA, kB, kC}));
    EXPECT_EQ(view().chips()[0].title, "a.example");
    EXPECT_EQ(view().chips()[2].title, "c.example");
    EXPECT_EQ(stored(Browser::kTabsKey), Json::array({kA, kB, kC}));
    // Position 2 is the kC tab, opened last and selected.
    EXPECT_EQ(stored(Browser::kCurrentKey), 2);
    // A page that shows later is the tab's address again.
    currentPage().changeUrl(kD);
    // Tab 2's stored address becomes kD and replaces kC.
    EXPECT_EQ(stored(Browser::kTabsKey), Json::array({kA, kB, kD}));
}

TEST_F(BrowserTabsTest, OnlyTwentySavedTabsReopenAndTheListShrinksToThem) {
    Json saved = Json::array();
    std::vector<std::string> expected;
    for (int i = 0; i < 25; ++i) {
        saved.push_back("https://site" + std::to_string(i) + ".example/");
        // Of the 25 saved, only the first 20 are expected back.
        if (i < 20) expected.push_back(saved.back());
    }
    saveTabs(saved, 0);
    openBrowser();
    EXPECT_EQ(tabUrls(), expected);
    // The stored list is rewritten to the 20 that reopened.
    EXPECT_EQ(stored(Browser::kTabsKey).size(), 20u);
}

// --- Saving -----------------------------------------------------------------------------------

TEST_F(BrowserTabsTest, TheSavedListHoldsOnlyWebAddressesAndTheCurrentsPlaceAmongThem) {
    openBrowser();
    // Opening with nothing gives a new-tab page at position 0, so kA lands at 1 and kB at 2.
    browser().openTab(std::string(kA));
    browser().openTab(std::string(kB));
    EXPECT_EQ(stored(Browser::kTabsKey), Json::array({kA, kB}));
    // kB is tab 2, but it is position 1 in the stored list, which has no new-tab page.
    EXPECT_EQ(stored(Browser::kCurrentKey), 1);
    // A new-tab page is not saved; the position points at the saved tab after it.
    browser().selectTab(*browser().tabs()[0]);
    EXPECT_EQ(stored(Browser::kTabsKey), Json::array({kA, kB}));
    EXPECT_EQ(stored(Browser::kCurrentKey), 0);
}

TEST_F(BrowserTabsTest, AnAddressChangeOfAnyTabIsSaved) {
    saveTabs(Json::array({kA, kB}), 1);
    openBrowser();
    // Page 0 is not the current tab, yet its new address is still saved.
    page(0).changeUrl(kC);
    EXPECT_EQ(stored(Browser::kTabsKey), Json::array({kC, kB}));
}

TEST_F(BrowserTabsTest, ASaveThatChangesNothingSkipsTheWrite) {
    saveTabs(Json::array({kA, kB}), 1);
    openBrowser();
    // The settings file inside the fixture's temporary folder.
    const auto file = folder_ / "settings.json";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // The page reports the same address it already has, then a title change; titles are not part
    // of the saved keys.
    page(1).changeUrl(kB);
    page(0).changeTitle("A");
    // Waiting out the save delay gives any pending write time to run.
    platform_.queue().advance(Browser::kSaveDelaySeconds);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The settings are replaced by a new file on every write.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// Writes wait a moment and take every change of that moment; leaving or closing the browser
// writes what is still pending at once.
struct DelayedSaveCase {
    const char* name;
    // Ends the moment before the checks; nullptr makes the test wait out the rest of the delay
    // instead.
    void (*end)(BrowserFixture&);  // none: the test waits out the delay
};

std::ostream& operator<<(std::ostream& out, const DelayedSaveCase& row) {
    return out << row.name;
}

// The using-declarations make browser and controller_ public, so the lambdas in the case table can
// reach them through a cast of the fixture they receive.
class BrowserDelayedSaveTest : public BrowserFixture,
                               public ::testing::WithParamInterface<DelayedSaveCase> {
public:
    using BrowserFixture::browser;
    using BrowserFixture::controller_;
};

TEST_P(BrowserDelayedSaveTest, ChangesOfAMomentAreWrittenTogether) {
    saveTabs(Json::array({kA, kB}), 1);
    openBrowser();
    // A full delay first, so anything scheduled by opening is written before the three changes
    // start.
    platform_.queue().advance(Browser::kSaveDelaySeconds);
    page(0).changeUrl(kC);
    page(1).changeUrl(kD);
    browser().selectTab(*browser().tabs()[0]);
    // Half the delay in, the settings still hold the values saved before opening.
    platform_.queue().advance(Browser::kSaveDelaySeconds / 2);
    // Nothing is written yet.
    EXPECT_EQ(settings_.get(Browser::kTabsKey), Json::array({kA, kB}));
    EXPECT_EQ(settings_.get(Browser::kCurrentKey), 1);
    const auto& row = GetParam();
    // Each row ends the moment in its own way: the other half of the delay, leaving, or dropping
    // the browser.
    if (row.end) {
        row.end(*this);
    } else {
        platform_.queue().advance(Browser::kSaveDelaySeconds / 2);
    }
    EXPECT_EQ(settings_.get(Browser::kTabsKey), Json::array({kC, kD}));
    EXPECT_EQ(settings_.get(Browser::kCurrentKey), 0);
    // One write took all three changes: nothing is left to write.
    EXPECT_EQ(platform_.queue().pendingTimers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, BrowserDelayedSaveTest,
    ::testing::Values(DelayedSaveCase{"AfterTheDelay", nullptr},
                      DelayedSaveCase{"WhenTheBrowserLeaves",
                                      [](BrowserFixture& f) {
                                          // The cast holds because the fixture passed in is the
                                          // running BrowserDelayedSaveTest.
                                          static_cast<BrowserDelayedSaveTest&>(f).browser().leave();
                                      }},
                      DelayedSaveCase{
                          "WhenTheBrowserGoes",
                          [](BrowserFixture& f) {
                              static_cast<BrowserDelayedSaveTest&>(f).controller_->setBrowser(
                                  nullptr);
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Closing and cycling ----------------------------------------------------------------------

struct CloseCase {
    const char* name;
    std::size_t current;  // of kA, kB, kC, kD
    std::size_t closed;
    std::vector<std::string> left;
    // Position of the selected tab once the closed one is gone.
    std::size_t currentAfter;
};

std::ostream& operator<<(std::ostream& out, const CloseCase& row) {
    return out << row.name;
}

class BrowserCloseTest : public BrowserFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(BrowserCloseTest, SelectsTheTabThatTakesThePlace) {
    const auto& row = GetParam();
    saveTabs(Json::array({kA, kB, kC, kD}), row.current);
    openBrowser();
    // Reference taken before closing so the tab can be passed to closeTab.
    const auto& closing = *browser().tabs()[row.closed];
    // The page is fetched before closing so it can still be checked once its tab is gone.
    auto& closingPage = page(row.closed);
    browser().closeTab(closing);
    EXPECT_EQ(tabUrls(), row.left);
    EXPECT_EQ(currentPosition(), row.currentAfter);
    EXPECT_EQ(view().chips().size(), row.left.size());
    EXPECT_EQ(view().page(), &browser().current()->webView());
    // A closed tab's page is stopped once and released.
    EXPECT_EQ(closingPage.stops(), 1);
    EXPECT_TRUE(closingPage.released());
    EXPECT_EQ(stored(Browser::kTabsKey).size(), row.left.size());
}

// Closing the current tab selects the one after it, or the new last tab if it was last. Closing
// another tab keeps the same tab selected, and its position drops by one when an earlier tab goes:
// kC moves from 2 to 1.
INSTANTIATE_TEST_SUITE_P(
    Tabs, BrowserCloseTest,
    ::testing::Values(CloseCase{"CurrentSecondSelectsTheOneAfter", 1, 1, {kA, kC, kD}, 1},
                      CloseCase{"CurrentLastSelectsTheNewLast", 3, 3, {kA, kB, kC}, 2},
                      CloseCase{"AnotherTabKeepsTheSelection", 1, 3, {kA, kB, kC}, 1},
                      CloseCase{"AnEarlierTabKeepsTheSelection", 2, 0, {kB, kC, kD}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SelfCloseCase {
    const char* name;
    std::vector<std::string> saved;
    std::size_t current;
    std::size_t closing;
    // How many times the page asks to close itself before the queue runs.
    int asks;
    std::vector<std::string> left;
    std::size_t currentAfter;
};

std::ostream& operator<<(std::ostream& out, const SelfCloseCase& row) {
    return out << row.name;
}

class BrowserSelfCloseTest : public BrowserFixture,
                             public ::testing::WithParamInterface<SelfCloseCase> {};

// window.close() of a page closes its tab by the same rules as its close button.
TEST_P(BrowserSelfCloseTest, APageThatClosesItselfClosesItsTab) {
    const auto& row = GetParam();
    saveTabs(Json(row.saved), row.current);
    openBrowser();
    auto& closingPage = page(row.closing);
    for (int ask = 0; ask < row.asks; ++ask) closingPage.closeItself();
    // Not inside the engine's own signal: the page is still there while it runs.
    EXPECT_EQ(browser().tabs().size(), row.saved.size());
    EXPECT_FALSE(closingPage.released());

    // Draining runs the queued close.
    platform_.queue().drain();
    EXPECT_EQ(tabUrls(), row.left);
    EXPECT_EQ(currentPosition(), row.currentAfter);
    EXPECT_EQ(view().chips().size(), row.left.size());
    EXPECT_TRUE(closingPage.released());
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, BrowserSelfCloseTest,
    ::testing::Values(
        SelfCloseCase{"TheCurrentTabSelectsTheOneAfter", {kA, kB, kC}, 1, 1, 1, {kA, kC}, 1},
        SelfCloseCase{"AnotherTabKeepsTheSelection", {kA, kB, kC}, 1, 2, 1, {kA, kB}, 1},
        SelfCloseCase{"AskingTwiceClosesOneTab", {kA, kB, kC}, 0, 0, 2, {kB, kC}, 0},
        SelfCloseCase{"TheLastTabLeavesANewTabPage", {kA}, 0, 0, 1, {"about:blank"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTabsTest, APageClosingItselfAfterTheBrowserWentDoesNothing) {
    saveTabs(Json::array({kA}), 0);
    openBrowser();
    auto& closingPage = page(0);
    // The close is queued, then the browser is dropped before the queue runs.
    closingPage.closeItself();
    controller_->setBrowser(nullptr);
    platform_.queue().drain();
    // The page is still released once the queue drains with no browser left.
    EXPECT_TRUE(closingPage.released());
}

TEST_F(BrowserTabsTest, ClosingTheLastTabOpensANewTabPage) {
    saveTabs(Json::array({kA}), 0);
    openBrowser();
    // Closing the only tab through its chip puts a new-tab page in its place.
    view().tapChipClose(0);
    ASSERT_EQ(browser().tabs().size(), 1u);
    EXPECT_EQ(page(0).url(), "about:blank");
    EXPECT_EQ(view().chips().size(), 1u);
}

TEST_F(BrowserTabsTest, CyclingWrapsAroundAndNeedsTwoTabs) {
    saveTabs(Json::array({kA, kB, kC}), 2);
    openBrowser();
    // Next from the last tab wraps to the first, and previous from the first wraps to the last.
    view().press(Browser::kNextTab);
    EXPECT_EQ(currentPosition(), 0u);
    view().press(Browser::kPrevTab);
    EXPECT_EQ(currentPosition(), 2u);
    view().press(Browser::kPrevTab);
    EXPECT_EQ(currentPosition(), 1u);

    view().tapChipClose(0);
    // Closing chip 0 twice, with kB current, leaves only kC.
    view().tapChipClose(0);
    ASSERT_EQ(browser().tabs().size(), 1u);
    // With one tab, cycling stays on it.
    browser().cycleTab(1);
    EXPECT_EQ(currentPosition(), 0u);
}

TEST_F(BrowserTabsTest, TappingAChipSelectsItsTabAndMarksOnlyItsChip) {
    saveTabs(Json::array({kA, kB, kC}), 0);
    openBrowser();
    view().tapChip(2);
    EXPECT_EQ(currentPosition(), 2u);
    std::vector<bool> selected;
    for (const auto& chip : view().chips()) selected.push_back(chip.selected);
    EXPECT_EQ(selected, (std::vector<bool>{false, false, true}));
    // The scroll to the chip is queued, so the queue is drained first.
    platform_.queue().drain();
    ASSERT_FALSE(view().scrolledTo().empty());
    // The last scroll target is the number of the tapped chip.
    EXPECT_EQ(view().scrolledTo().back(), view().chips()[2].number);
}

// --- Focusing a site --------------------------------------------------------------------------

struct FocusCase {
    const char* name;
    std::string open;
    std::size_t tabs;  // after, from kA, "https://www.b.example/x"
    std::size_t currentPosition;
};

std::ostream& operator<<(std::ostream& out, const FocusCase& row) {
    return out << row.name;
}

class BrowserFocusTest : public BrowserFixture, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(BrowserFocusTest, SelectsAnOpenTabOfTheSiteElseOpensOne) {
    const auto& row = GetParam();
    saveTabs(Json::array({kA, "https://www.b.example/x"}), 0);
    openBrowser();
    // The sum of both pages' loads, used to show that selecting a tab does not load it again.
    const auto loadsBefore = page(0).loads().size() + page(1).loads().size();
    browser().openOrFocus(row.open);
    EXPECT_EQ(browser().tabs().size(), row.tabs);
    EXPECT_EQ(currentPosition(), row.currentPosition);
    // Only rows that open no tab compare the loads.
    if (row.tabs == 2) {
        EXPECT_EQ(page(0).loads().size() + page(1).loads().size(), loadsBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sites, BrowserFocusTest,
    ::testing::Values(FocusCase{"WwwAddedSelects", "https://www.a.example/other", 2, 0},
                      FocusCase{"WwwDroppedSelects", "https://b.example/", 2, 1},
                      FocusCase{"AQueryAlwaysOpensANewTab", "https://b.example/?q=1", 3, 2},
                      FocusCase{"AnotherSiteOpensANewTab", "https://c.example/", 3, 2},
                      FocusCase{"NoHostDoesNothing", "mailto:someone@example.com", 2, 0},
                      FocusCase{"NoAddressDoesNothing", "not an address", 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What the bar shows -----------------------------------------------------------------------

TEST_F(BrowserTabsTest, TheChipAndBarFollowThePage) {
    saveTabs(Json::array({kA, kB}), 1);
    openBrowser();
    // Before any page title arrives, chips show the host.
    EXPECT_EQ(view().chipTitles(), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(view().address(), kB);
    currentPage().changeTitle("Bee");
    EXPECT_EQ(view().chipTitles()[1], "Bee");
    EXPECT_EQ(browser().printTitle(), "Bee");
    // While loading, the reload button shows stop and the bar shows the given progress; when
    // loading ends, the progress is gone.
    currentPage().changeLoading(true, 0.4);
    EXPECT_TRUE(view().reloadShowsStop());
    EXPECT_EQ(view().progress(), 0.4);
    currentPage().changeLoading(false, 1);
    EXPECT_FALSE(view().reloadShowsStop());
    EXPECT_EQ(view().progress(), std::nullopt);
    currentPage().changeHistory(true, false);
    EXPECT_TRUE(view().canGoBack());
    EXPECT_FALSE(view().canGoForward());
    // Another tab's changes leave the bar alone.
    page(0).changeUrl(kC);
    EXPECT_EQ(view().address(), kB);
}

TEST_F(BrowserTabsTest, TypingIsNotOverwrittenByThePageAndAnAbandonedEditShowsTheAddressAgain) {
    saveTabs(Json::array({kA}), 0);
    openBrowser();
    view().type("something");
    // Address and title changes arrive while the user is typing.
    currentPage().changeUrl(kB);
    currentPage().changeTitle("B");
    EXPECT_EQ(view().address(), "something");
    view().endAddressEditing();
    // Ending the edit shows the page's latest address, kB.
    EXPECT_EQ(view().address(), kB);
}

TEST_F(BrowserTabsTest, ANewTabPageIsNamedNewTabWithAnEmptyAddress) {
    openBrowser(kA, true);
    view().press(Browser::kNewTab);
    EXPECT_EQ(view().chipTitles().back(), "New tab");
    EXPECT_EQ(view().address(), "");
    // The new-tab page is left out of the stored list.
    EXPECT_EQ(stored(Browser::kTabsKey), Json::array({kA}));
}

TEST_F(BrowserTabsTest, ReturnOpensTheTypedTextInTheCurrentTab) {
    saveTabs(Json::array({kA}), 0);
    openBrowser();
    view().type("example.org/x");
    view().pressReturn();
    EXPECT_FALSE(view().isEditingAddress());
    EXPECT_EQ(page(0).url(), "https://example.org/x");
    EXPECT_EQ(browser().tabs().size(), 1u);
}

// --- Timings, on the manual clock -------------------------------------------------------------

TEST_F(BrowserTabsTest, ANewerToastShowsAtOnceAndHidesItsOwnTimeLater) {
    openBrowser();
    // Toast text is shown padded with three spaces on each side.
    browser().toast("Saved");
    EXPECT_TRUE(view().toastShown());
    EXPECT_EQ(view().toastText(), "   Saved   ");
    platform_.queue().advance(1);
    // At t=1 a second toast replaces the first and starts its own time.
    browser().toast("Saved again");
    EXPECT_EQ(view().toastText(), "   Saved again   ");
    // At t=3.3 it still shows, although the first toast began 3.3 earlier; it hides by t=3.4,
    // between 2.3 and 2.4 after the second toast.
    platform_.queue().advance(2.3);
    EXPECT_TRUE(view().toastShown());
    platform_.queue().advance(0.1);
    EXPECT_FALSE(view().toastShown());
}

TEST_F(BrowserTabsTest, NothingScheduledRunsOnceTheBrowserIsGone) {
    openBrowser();
    browser().toast("Bye");
    // Dropping the browser with a toast pending.
    controller_->setBrowser(nullptr);
    platform_.queue().advance(5);
    // Five seconds later no timer is left in the queue.
    EXPECT_EQ(platform_.queue().pendingTimers(), 0u);
}

}  // namespace
}  // namespace vx::test
