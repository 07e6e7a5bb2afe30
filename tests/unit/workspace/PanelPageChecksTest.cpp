/*
 * Tests for the checks a panel runs on its page after a load. A watch panel tests whether the site
 * turns down the embedded browser and, if so, offers a banner that opens the site in the user's
 * browser. A social panel tests for a lost chat link: the first positive result clears the chat
 * site's website data and reloads, and a later positive result shows a banner with retry, app and
 * browser buttons. The fixture answers each evaluated test by hand and advances a fake timer
 * queue. It also swaps which page counts as current and counts opens in the browser.
 */
#include <gtest/gtest.h>

#include "core/PageScripts.h"
#include "core/Settings.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeBannerView.h"
#include "workspace/PanelPageChecks.h"

namespace vx::test {
namespace {

// The tests compare evaluated sources against these composed scripts, so a page's test is
// identified by its exact text.
const std::string kRelinkTest = composePageScript(page_scripts::kWhatsappRelinkTest);
const std::string kUnsupportedTest = composePageScript(page_scripts::kUnsupportedBrowserTest);

class PanelPageChecksTest : public ContextFixture {
protected:
    PanelPageChecksTest() : ContextFixture("vx-checks-") {}

    std::shared_ptr<PanelPageChecks> makeChecks(PanelKind kind) {
        page_ = platform_.makeWebView(WebViewConfiguration{});
        other_ = platform_.makeWebView(WebViewConfiguration{});
        current_ = page_.get();
        // The panel hands over a callback for its current page rather than a fixed pointer. Tests
        // retarget current_ to other_ to make page_ stale.
        PanelPageChecks::Panel panel{kind, [this] { return current_; },
                                     "https://chat.example.test/", [this] { ++openedInBrowser_; }};
        return std::make_shared<PanelPageChecks>(platform_, settings_, banner_, panel);
    }
    FakeWebView& page() { return *platform_.webViewBehind(page_.get()); }
    // Answers the newest test evaluated in the page.
    void answer(ScriptResult result) {
        // An ASSERT inside a void helper returns only from the helper, so the calling test carries
        // on after a failure here.
        ASSERT_FALSE(page().scripts().empty());
        page().scripts().back().done(std::move(result));
    }
    std::size_t evaluated() const { return platform_.webViewBehind(page_.get())->scripts().size(); }

    FakeBannerView banner_;
    std::unique_ptr<WebView> page_;
    std::unique_ptr<WebView> other_;
    WebView* current_ = nullptr;
    int openedInBrowser_ = 0;
};

TEST_F(PanelPageChecksTest, ChecksRunAfterOneAndAHalfAndFiveSeconds) {
    auto checks = makeChecks(PanelKind::watch);
    checks->scheduleChecks(*page_, "Netflix");
    // The first check fires at 1.5 s and the second 3.5 s later, at 5 s, after which no timer is
    // left.
    platform_.queue().advance(1.49);
    EXPECT_EQ(evaluated(), 0u);
    platform_.queue().advance(0.01);
    ASSERT_EQ(evaluated(), 1u);
    EXPECT_EQ(page().scripts()[0].source, kUnsupportedTest);
    platform_.queue().advance(3.5);
    EXPECT_EQ(evaluated(), 2u);
    EXPECT_EQ(platform_.queue().pendingTimers(), 0u);
}

TEST_F(PanelPageChecksTest, AStreamingPageThatRefusesTheBrowserOffersItOnce) {
    auto checks = makeChecks(PanelKind::watch);
    checks->scheduleChecks(*page_, "Netflix");
    platform_.queue().advance(1.5);
    answer(ScriptResult::success(Json(true)));
    ASSERT_TRUE(banner_.shown);
    EXPECT_EQ(banner_.text,
              "Netflix plays only in your browser or its own app, not inside other apps.");
    EXPECT_EQ(banner_.buttons, std::vector<std::string>{"Open in your browser"});
    // Button 0 opens the site in the browser but does not close the banner.
    banner_.tap(0);
    EXPECT_EQ(openedInBrowser_, 1);
    EXPECT_TRUE(banner_.shown) << "its other buttons leave it shown";
    // While it is shown the next check runs no test.
    platform_.queue().advance(3.5);
    EXPECT_EQ(evaluated(), 1u);
    // Closed, the next load's check may show it again.
    banner_.close();
    EXPECT_FALSE(checks->isBannerShown());
    checks->scheduleChecks(*page_, "Netflix");
    platform_.queue().advance(1.5);
    answer(ScriptResult::success(Json(true)));
    EXPECT_EQ(banner_.shows, 2);
}

TEST_F(PanelPageChecksTest, OnlyABooleanTrueCounts) {
    auto checks = makeChecks(PanelKind::watch);
    // A false value, the string "true", the number 1, no value and a script failure must all leave
    // the banner hidden.
    for (auto result : {ScriptResult::success(Json(false)), ScriptResult::success(Json("true")),
                        ScriptResult::success(Json(1)), ScriptResult::success(std::nullopt),
                        ScriptResult::failure("TypeError")}) {
        checks->checkPage(page_.get(), "YouTube");
        answer(result);
    }
    EXPECT_FALSE(banner_.shown);
}

TEST_F(PanelPageChecksTest, PagesNoLongerCurrentAndOtherKindsGetNoTest) {
    auto watch = makeChecks(PanelKind::watch);
    // The page being checked is no longer the panel's current page, so no test runs on it.
    current_ = other_.get();
    watch->checkPage(page_.get(), "Netflix");
    EXPECT_EQ(evaluated(), 0u);

    for (auto kind : {PanelKind::ai, PanelKind::social, PanelKind::mail}) {
        auto checks = makeChecks(kind);
        checks->checkPage(page_.get(), "Gmail");
        EXPECT_EQ(evaluated(), 0u);
    }
}

TEST_F(PanelPageChecksTest, TheChatSiteIsRepairedOnceThenOffered) {
    auto checks = makeChecks(PanelKind::social);
    auto& data = platform_.fakeWebsiteData();
    // Of these three records only the two naming the chat site, in any letter case, are removed,
    // and the unrelated one stays.
    data.records = {"web.WhatsApp.com", "example.test", "whatsapp.net"};

    checks->scheduleChecks(*page_, "WhatsApp");
    platform_.queue().advance(1.5);
    EXPECT_EQ(page().scripts().back().source, kRelinkTest);
    answer(ScriptResult::success(Json(true)));
    EXPECT_TRUE(checks->whatsAppReset());
    // The repair runs in order: fetch the records, remove the matches and reload only after
    // removal finishes, with a 60 s load timeout.
    data.finishFetch();
    ASSERT_EQ(data.removed.size(), 1u);
    EXPECT_EQ(data.removed[0], (std::vector<std::string>{"web.WhatsApp.com", "whatsapp.net"}));
    EXPECT_TRUE(page().loads().empty()) << "reloaded only once the data is gone";
    data.finishRemoval();
    ASSERT_EQ(page().loads().size(), 1u);
    EXPECT_EQ(page().loads()[0].url, "https://chat.example.test/");
    EXPECT_EQ(page().loads()[0].timeoutSeconds, 60);
    EXPECT_FALSE(banner_.shown);

    // The 5 s check after a reload that still shows the error: the banner.
    platform_.queue().advance(3.5);
    answer(ScriptResult::success(Json(true)));
    ASSERT_TRUE(banner_.shown);
    EXPECT_EQ(banner_.text, "WhatsApp couldn't keep its link in this window.");
    EXPECT_EQ(banner_.buttons,
              (std::vector<std::string>{"Try again", "WhatsApp app", "Your browser"}));
    EXPECT_EQ(data.fetches.size(), 0u);

    // Button 2 opens the browser, while indexes 7 and -1 name no button and are ignored.
    banner_.tap(2);
    EXPECT_EQ(openedInBrowser_, 1);
    banner_.tap(7);  // no such button
    banner_.tap(-1);

    // Try again: the banner goes and the repair runs again.
    banner_.tap(0);
    EXPECT_FALSE(banner_.shown);
    EXPECT_TRUE(checks->whatsAppReset());
    ASSERT_EQ(data.fetches.size(), 1u);
}

TEST_F(PanelPageChecksTest, ARepairWithNoMatchingRecordsStillReloads) {
    auto checks = makeChecks(PanelKind::social);
    checks->checkPage(page_.get(), "WhatsApp");
    answer(ScriptResult::success(Json(true)));
    // With no records matching, the removal gets an empty list, yet the reload still follows it.
    platform_.fakeWebsiteData().finishFetch();
    EXPECT_TRUE(platform_.fakeWebsiteData().removed.at(0).empty());
    platform_.fakeWebsiteData().finishRemoval();
    EXPECT_EQ(page().loads().size(), 1u);
}

TEST_F(PanelPageChecksTest, TheAppButtonFallsBackToTheDownloadPage) {
    auto checks = makeChecks(PanelKind::social);
    auto& launcher = platform_.fakeAppLauncher();
    // A launch that succeeds opens nothing else. A failed launch of the app address stored under
    // kWhatsAppAppKey falls back to opening the download page.
    checks->openWhatsAppApp();
    launcher.finish(true);
    EXPECT_TRUE(platform_.openedURIs().empty());
    settings_.set(PanelPageChecks::kWhatsAppAppKey, "chat-app://open");
    checks->openWhatsAppApp();
    launcher.finish(false);
    EXPECT_EQ(launcher.launched,
              (std::vector<std::string>{PanelPageChecks::kWhatsAppAppDefault, "chat-app://open"}));
    EXPECT_EQ(platform_.openedURIs(),
              std::vector<std::string>{PanelPageChecks::kWhatsAppDownloadDefault});
}

TEST_F(PanelPageChecksTest, ChecksOfAGonePanelDoNothing) {
    auto checks = makeChecks(PanelKind::watch);
    checks->scheduleChecks(*page_, "Netflix");
    // The checks are destroyed with their timers still pending, and when those fire they evaluate
    // nothing.
    checks.reset();
    platform_.queue().advance(5);
    EXPECT_EQ(evaluated(), 0u);
}

}  // namespace
}  // namespace vx::test
