/*
 * Tests how a browser tab, acting as its web view's delegate, decides navigations and responses,
 * creates views for new windows, reports failed loads, reloads after crashes, runs page dialogs
 * and builds its link menu. Each test opens the browser through BrowserFixture and calls one tab
 * method the way the engine would. It then checks what the fake platform recorded: URIs handed to
 * the desktop, the tab strip, dialogs shown, downloads and Library files. Table-driven cases use
 * gtest value parameters, and each row's name becomes its test name. Work the tab posts only runs
 * when a test drains the platform queue, so deferred effects are checked after the drain.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "content/DocStore.h"
#include "core/Files.h"
#include "fakes/FakeDownload.h"
#include "fakes/RecordingDownloads.h"

namespace vx::test {
namespace {

using Browser = BrowserViewController;

// The page every test opens first; rows expect the tab list to stay {kA} to show that the opener's
// page did not change.
constexpr const char* kA = "https://a.example/page";

class BrowserNavigationTest : public BrowserFixture {
protected:
    // Runs before any test opens a browser, so a tab's downloadStarted hands downloads to
    // downloads_, where the download test reads them.
    BrowserNavigationTest() { context_.downloadCenter = downloads_; }
    // The current tab, as its page's delegate.
    BrowserTab& tab() { return const_cast<BrowserTab&>(*browser().current()); }
    FakeDialogs& dialogs() { return platform_.fakeDialogs(); }

    // Shared between the fixture's context and the test; each tracked entry pairs a download with
    // a weak pointer to its host.
    std::shared_ptr<RecordingDownloads> downloads_ = std::make_shared<RecordingDownloads>();
};

// --- Navigations --------------------------------------------------------------------------------

struct NavigationCase {
    const char* name;
    const char* url;
    bool newWindow;
    NavigationPolicy policy;
    // URIs expected to be handed to the desktop once the queue has drained, in the order they were
    // opened.
    std::vector<std::string> toDesktop;
    std::vector<std::string> tabsAfter;  // after the posted work ran
};

// gtest prints a parameter with this when a case fails; only the row's name is printed.
std::ostream& operator<<(std::ostream& out, const NavigationCase& row) {
    return out << row.name;
}

class BrowserNavigationPolicyTest : public BrowserNavigationTest,
                                    public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(BrowserNavigationPolicyTest, DecidesByTheSharedRule) {
    const auto& row = GetParam();
    openBrowser(kA);
    const std::size_t before = browser().tabs().size();
    NavigationAction action;
    action.url = row.url;
    action.opensNewWindow = row.newWindow;
    // The decision is made as if the user clicked, with userGesture set to 1.
    action.userGesture = 1;  // the user's click
    EXPECT_EQ(tab().decidePolicy(action), row.policy);
    // Nothing opens while the engine is still in the page's call.
    EXPECT_EQ(browser().tabs().size(), before);
    // Runs the work the decision posted; only after this are the desktop URIs and the tab URLs
    // compared.
    platform_.queue().drain();
    EXPECT_EQ(platform_.openedURIs(), row.toDesktop);
    std::vector<std::string> urls;
    // Collects every tab's URL in strip order; the rows expect {kA}, so an allowed new window adds
    // no tab from the decision alone.
    for (const auto& open : browser().tabs()) urls.push_back(open->webView().url());
    EXPECT_EQ(urls, row.tabsAfter);
}

// The rows allow web addresses in either letter case. They cancel mailto and hand it to the
// desktop. They cancel the suite's own scheme, other programs' schemes, text without a scheme and
// a new window without an address, opening nothing.
INSTANTIATE_TEST_SUITE_P(
    Tab, BrowserNavigationPolicyTest,
    ::testing::Values(
        NavigationCase{
            "WebLinkLoads", "https://b.example/", false, NavigationPolicy::allow, {}, {kA}},
        NavigationCase{
            "UpperCaseSchemeLoads", "HTTP://b.example/", false, NavigationPolicy::allow, {}, {kA}},
        NavigationCase{"MailGoesToTheDesktopAndTheTabStays",
                       "mailto:x@b.example",
                       false,
                       NavigationPolicy::cancel,
                       {"mailto:x@b.example"},
                       {kA}},
        NavigationCase{"SuitePageIsDropped",
                       "vxoffice://app/index.html",
                       false,
                       NavigationPolicy::cancel,
                       {},
                       {kA}},
        NavigationCase{
            "OtherProgramIsDropped", "ssh://b.example", false, NavigationPolicy::cancel, {}, {kA}},
        NavigationCase{
            "NoSchemeIsDropped", "b.example/page", false, NavigationPolicy::cancel, {}, {kA}},
        // The engine then asks for the new window's view (createWebView, below).
        NavigationCase{
            "NewWindowIsAllowed", "https://b.example/", true, NavigationPolicy::allow, {}, {kA}},
        NavigationCase{"NewWindowOfASuitePageOpensNothing",
                       "vxoffice://app/index.html",
                       true,
                       NavigationPolicy::cancel,
                       {},
                       {kA}},
        NavigationCase{"NewWindowOfMailGoesToTheDesktopOnly",
                       "mailto:x@b.example",
                       true,
                       NavigationPolicy::cancel,
                       {"mailto:x@b.example"},
                       {kA}},
        NavigationCase{
            "NewWindowWithoutAddressOpensNothing", "", true, NavigationPolicy::cancel, {}, {kA}}),
    [](const auto& info) { return std::string(info.param.name); });

// A new window's view, as the engine asks for it: after a link's decision, or at once for a
// page's window.open.
struct NewWindowCase {
    const char* name;
    const char* url;
    // True when decidePolicy runs before createWebView, as it does for a clicked link; false for a
    // page's window.open.
    bool decidedFirst;
    // Whether createWebView is expected to return a view and add a tab.
    bool made;
    std::vector<std::string> toDesktop;
};

std::ostream& operator<<(std::ostream& out, const NewWindowCase& row) {
    return out << row.name;
}

class BrowserNewWindowTest : public BrowserNavigationTest,
                             public ::testing::WithParamInterface<NewWindowCase> {};

TEST_P(BrowserNewWindowTest, IsASelectedTabOfTheOpenersPageProcessThatLoadsNothingItself) {
    const auto& row = GetParam();
    openBrowser(kA);
    BrowserTab& asking = tab();
    NavigationAction action;
    action.url = row.url;
    action.isMainFrame = true;
    action.opensNewWindow = true;
    action.userGesture = 1;  // the user's click
    if (row.decidedFirst) {
        // Only rows with web addresses set decidedFirst, so the decision must allow them;
        // otherwise the rest of the test is meaningless.
        ASSERT_EQ(asking.decidePolicy(action), NavigationPolicy::allow);
    }
    // The asking tab's own view is passed as the opener.
    WebView* made = asking.createWebView(action, asking.webView());
    EXPECT_EQ(platform_.openedURIs(), row.toDesktop);
    // A refused window returns nullptr and leaves the single original tab.
    if (!row.made) {
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(browser().tabs().size(), 1u);
        return;
    }
    ASSERT_EQ(browser().tabs().size(), 2u);
    // The returned view belongs to the second tab, which becomes current.
    EXPECT_EQ(made, &browser().tabs()[1]->webView());
    EXPECT_EQ(browser().current(), browser().tabs()[1].get());
    const auto& page = *platform_.webViews().back();
    // The newest fake view records the asking tab's view as its opener and the new tab as its
    // delegate.
    EXPECT_EQ(page.configuration().opener, &asking.webView());
    EXPECT_EQ(page.configuration().delegate, browser().tabs()[1].get());
    // The engine loads the new window's page; the tab asks for nothing.
    EXPECT_TRUE(page.loads().empty());
    EXPECT_TRUE(page.htmlLoads().empty());
    // The opener keeps its page, so only the new view changes.
    EXPECT_EQ(asking.webView().url(), kA);
}

// Unlike a decided link, window.open without an address still gets a view, a blank page; mail and
// other schemes get none, and only mail reaches the desktop.
INSTANTIATE_TEST_SUITE_P(
    Tab, BrowserNewWindowTest,
    ::testing::Values(
        NewWindowCase{"LinkAfterItsDecision", "https://b.example/", true, true, {}},
        NewWindowCase{"WindowOpenOfAnAddress", "https://b.example/", false, true, {}},
        NewWindowCase{"WindowOpenWithoutAnAddressIsABlankPage", "", false, true, {}},
        NewWindowCase{"WindowOpenOfMailGoesToTheDesktopOnly",
                      "mailto:x@b.example",
                      false,
                      false,
                      {"mailto:x@b.example"}},
        NewWindowCase{
            "WindowOpenOfASuitePageOpensNothing", "vxoffice://app/index.html", false, false, {}},
        NewWindowCase{
            "WindowOpenOfAnotherProgramOpensNothing", "ssh://b.example", false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine can still ask while the browser goes away around its tab.
TEST_F(BrowserNavigationTest, ANewWindowAskedForByAClosedBrowserOpensNothing) {
    openBrowser(kA);
    // Holding the tab by shared_ptr keeps it usable after the browser is taken away.
    const std::shared_ptr<BrowserTab> asking = browser().tabs().front();
    NavigationAction action{"https://b.example/", true, true};
    ASSERT_EQ(asking->decidePolicy(action), NavigationPolicy::allow);
    // Detaches the browser from the controller while the tab still answers the engine.
    controller_->setBrowser(nullptr);
    EXPECT_EQ(asking->createWebView(action, asking->webView()), nullptr);
    // Only the first tab's view was ever created, so no view was made for the refused window.
    EXPECT_EQ(platform_.webViews().size(), 1u);
}

// --- Responses and downloads ------------------------------------------------------------------

TEST_F(BrowserNavigationTest, AttachmentsDownloadAndDownloadsGoToTheCenterWithTheHost) {
    openBrowser(kA);
    NavigationResponse response;
    response.url = "https://a.example/report.docx";
    response.mimeType = "application/octet-stream";
    // An attachment disposition makes the response a download even though the content is not typed
    // as a document.
    response.contentDisposition = "attachment; filename=report.docx";
    EXPECT_EQ(tab().decideResponse(response), ResponsePolicy::download);
    // Without the disposition, an HTML response is loaded.
    response.contentDisposition.reset();
    response.mimeType = "text/html";
    EXPECT_EQ(tab().decideResponse(response), ResponsePolicy::allow);

    auto download = std::make_shared<FakeDownload>();
    tab().downloadStarted(download);
    ASSERT_EQ(downloads_->tracked.size(), 1u);
    EXPECT_EQ(downloads_->tracked[0].first, download);
    // The download is tracked with the controller as its host; the weak pointer still locks to
    // controller_.
    EXPECT_EQ(downloads_->tracked[0].second.lock(), controller_);
    // The center took the download without cancelling it.
    EXPECT_EQ(download->cancels, 0);
}

// --- Failures and crashes ---------------------------------------------------------------------

struct FailureCase {
    const char* name;
    LoadFailure failure;
    // When set, the expected toast text.
    const char* toast;  // none: no toast
};

std::ostream& operator<<(std::ostream& out, const FailureCase& row) {
    return out << row.name;
}

class BrowserFailureTest : public BrowserNavigationTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BrowserFailureTest, AFailedLoadSaysWhyAndTheTabKeepsItsPage) {
    const auto& row = GetParam();
    openBrowser(kA);
    tab().didFailNavigation(row.failure);
    // A toast appears only for rows that give one.
    EXPECT_EQ(view().toastShown(), row.toast != nullptr);
    if (row.toast) {
        // The toast text is padded with three spaces on each side of the message.
        EXPECT_EQ(view().toastText(), std::string("   ") + row.toast + "   ");
    }
    // Whatever the failure, the tab keeps its page and no tab is closed.
    EXPECT_EQ(tab().webView().url(), kA);
    EXPECT_EQ(browser().tabs().size(), 1u);
}

// A stopped load and an empty engine message show no toast; offline uses the tab's own text; any
// other failure shows the engine's message.
INSTANTIATE_TEST_SUITE_P(
    Tab, BrowserFailureTest,
    ::testing::Values(
        FailureCase{
            "AStoppedLoadIsQuiet", {LoadFailure::Kind::stopped, "Load request cancelled"}, nullptr},
        FailureCase{"OfflineHasItsOwnWords",
                    {LoadFailure::Kind::offline, "Error resolving a.example"},
                    BrowserTab::kOfflineText},
        FailureCase{"AnyOtherShowsTheEnginesWords",
                    {LoadFailure::Kind::other, "Could not connect: Connection refused"},
                    "Could not connect: Connection refused"},
        FailureCase{"NoWordsNoToast", {LoadFailure::Kind::other, ""}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserNavigationTest, ACrashedPageLoadsAgainOncePerCrash) {
    openBrowser(kA);
    auto& page = currentPage();
    // Each crash triggers one reload; a second crash reloads again, with no cap shown.
    tab().contentProcessDidTerminate();
    EXPECT_EQ(page.reloads(), 1);
    tab().contentProcessDidTerminate();
    EXPECT_EQ(page.reloads(), 2);
}

// --- The page's dialogs -----------------------------------------------------------------------

TEST_F(BrowserNavigationTest, DialogsShowUnderTheTabsHostAndAnswerAsPressed) {
    openBrowser(kA);
    bool alerted = false;
    tab().runAlert("Hello", [&] { alerted = true; });
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].kind, FakeDialogs::Kind::alert);
    // The dialog's title is the page's host, and its parent is the fixture's window.
    EXPECT_EQ(dialogs().shown()[0].title, "a.example");
    EXPECT_EQ(dialogs().shown()[0].message, "Hello");
    EXPECT_EQ(dialogs().shown()[0].parent, &window());
    dialogs().pressOk();
    EXPECT_TRUE(alerted);

    std::optional<std::string> answer;
    // "Ann" is the default text; the typed "Bea" replaces it, and OK answers with it.
    tab().runPrompt("Name?", "Ann", [&](std::optional<std::string> text) { answer = text; });
    EXPECT_EQ(dialogs().shown().back().title, "a.example");
    dialogs().typeInField("Bea");
    dialogs().pressOk();
    EXPECT_EQ(answer, "Bea");
}

TEST_F(BrowserNavigationTest, ANewTabPagesDialogHasNoTitle) {
    // Without an address the new tab page opens, whose dialogs get an empty title.
    openBrowser();
    tab().runAlert("Hi", [] {});
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].title, "");
}

// While one dialog is up, each kind answers at once as a dismissal does, showing nothing.
TEST_F(BrowserNavigationTest, ADialogWhileAnotherIsUpAnswersAtOnce) {
    openBrowser(kA);
    tab().runAlert("First", [] {});
    ASSERT_EQ(dialogs().openCount(), 1u);
    int alerts = 0;
    std::optional<bool> confirmed;
    // Doubly optional, so that "never answered" differs from "answered with no text".
    std::optional<std::optional<std::string>> prompted;
    tab().runAlert("Second", [&] { ++alerts; });
    tab().runConfirm("Sure?", [&](bool ok) { confirmed = ok; });
    tab().runPrompt("Name?", "Ann", [&](std::optional<std::string> text) { prompted = text; });
    // Each callback has already run by the time it returns: the alert is acknowledged, the confirm
    // is declined and the prompt gives no text; still only the first dialog was shown.
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(confirmed, false);
    ASSERT_TRUE(prompted.has_value());
    EXPECT_EQ(*prompted, std::nullopt);
    EXPECT_EQ(dialogs().shown().size(), 1u);
}

// --- The link menu ----------------------------------------------------------------------------

constexpr const char* kB = "https://b.example/page";
constexpr const char* kLink = "https://c.example/doc";

// The Library's items as written.
std::vector<Json> libraryItems(WebViewController& controller) {
    std::vector<Json> items;
    const auto folder = controller.store()->folder(OfficeApp::orb, "items");
    if (!folder || !std::filesystem::exists(*folder)) return items;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        items.push_back(*parseJson(*readWholeFile(entry.path())));
    }
    return items;
}

std::vector<std::string> titlesOf(const std::vector<PageMenuEntry>& entries) {
    std::vector<std::string> titles;
    for (const auto& entry : entries) titles.push_back(entry.title);
    return titles;
}

TEST_F(BrowserNavigationTest, ALinksMenuOpensSavesAndDownloadsTheLink) {
    openBrowser(kA);
    const auto menu = tab().linkMenu(kLink);
    EXPECT_EQ(titlesOf(menu),
              (std::vector<std::string>{BrowserTab::kOpenInNewTabTitle, BrowserTab::kSaveLinkTitle,
                                        BrowserTab::kDownloadLinkTitle}));
    auto& first = currentPage();

    // Entries are chosen from last to first, so the download and the save are checked before entry
    // 0 opens a tab and moves the selection.
    menu.at(2).chosen();
    // The download is started on the tab's own view, for the link's address.
    EXPECT_EQ(first.downloads(), std::vector<std::string>{kLink});

    menu.at(1).chosen();
    const auto items = libraryItems(*controller_);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["url"], kLink);
    // The saved item records both the link and the page that offered it.
    EXPECT_EQ(items[0]["pageUrl"], kA);
    EXPECT_NE(view().toastText().find("Link saved to the Library"), std::string::npos);

    menu.at(0).chosen();
    // The link opens in a new tab after kA, and that tab becomes current.
    EXPECT_EQ(tabUrls(), (std::vector<std::string>{kA, kLink}));
    EXPECT_EQ(currentPosition(), 1u);
}

// A menu still up when its tab closed, or its browser went, does nothing.
TEST_F(BrowserNavigationTest, ALinksMenuOutlivingItsTabDoesNothing) {
    openBrowser(kA);
    openBrowser(kB, true);
    const auto menu = tab().linkMenu(kLink);
    auto& closing = currentPage();
    // The menu was built by the tab being closed; choosing its save and download afterwards must
    // not reach the closed page or the Library.
    browser().closeTab(tab());
    for (const auto& entry : {1, 2}) menu.at(entry).chosen();
    EXPECT_TRUE(closing.downloads().empty());
    EXPECT_TRUE(libraryItems(*controller_).empty());

    // A second menu, from the tab that remains, is chosen in full after the browser is detached;
    // its save still writes nothing.
    const auto kept = tab().linkMenu(kLink);
    controller_->setBrowser(nullptr);
    for (const auto& entry : kept) entry.chosen();
    EXPECT_TRUE(libraryItems(*controller_).empty());
}

}  // namespace
}  // namespace vx::test
