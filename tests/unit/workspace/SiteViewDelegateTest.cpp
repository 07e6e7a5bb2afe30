/*
 * Tests SiteViewDelegate, the engine delegate of a site web view, built on PanelFixture's fake
 * platform and controller. The delegate gets the platform, a RecordingDownloads, the controller,
 * and hooks that return the current site view and count finished navigations. Tests call its
 * policy, response, download, authentication and finish callbacks directly, then check what
 * reaches the platform, the download recorder, the dialogs and the hooks.
 */
#include <gtest/gtest.h>

#include "PanelFixture.h"
#include "fakes/FakeAuthenticationChallenge.h"
#include "fakes/FakeDownload.h"
#include "fakes/RecordingDownloads.h"
#include "workspace/SitePolicy.h"
#include "workspace/SiteViewDelegate.h"

namespace vx::test {
namespace {

class SiteViewDelegateTest : public PanelFixture {
protected:
    SiteViewDelegateTest() {
        site_ = platform_.makeWebView(WebViewConfiguration{});
        // The first hook reads site_ each time it is called, so it reflects the current view. The
        // second counts didFinishNavigation calls in finished_.
        delegate_ = std::make_unique<SiteViewDelegate>(
            platform_, downloads_, controller_,
            SiteViewDelegate::Hooks{[this] { return site_.get(); }, [this] { ++finished_; }});
    }
    // Maps the platform WebView back to the fake behind it so tests can read its recorded loads.
    FakeWebView& site() { return *platform_.webViewBehind(site_.get()); }

    RecordingDownloads downloads_;
    std::unique_ptr<WebView> site_;
    std::unique_ptr<SiteViewDelegate> delegate_;
    int finished_ = 0;
};

TEST_F(SiteViewDelegateTest, OnlyMailAndPhoneAddressesReachTheDesktop) {
    std::uint64_t click = 0;  // each the user's own
    for (const char* url : {"mailto:a@example.test", "vxoffice://app/", "file:///tmp/x",
                            "zoommtg://join", "https://example.test/"}) {
        // Of the five schemes, only mailto reaches openedURIs. The suite's own scheme, files,
        // another desktop handler and https are all kept inside.
        delegate_->decidePolicy(NavigationAction{url, std::nullopt, false, ++click});
    }
    EXPECT_EQ(platform_.openedURIs(), std::vector<std::string>{"mailto:a@example.test"});
}

TEST_F(SiteViewDelegateTest, ANewWindowLoadsInTheSameView) {
    NavigationAction action{"https://example.test/popup", true, true};
    EXPECT_EQ(delegate_->decidePolicy(action), NavigationPolicy::cancel);
    // decidePolicy only queues the load on the platform queue. Draining the queue runs it once,
    // with SitePolicy's load timeout.
    EXPECT_TRUE(site().loads().empty()) << "not inside the engine's call";
    platform_.queue().drain();
    ASSERT_EQ(site().loads().size(), 1u);
    EXPECT_EQ(site().loads()[0].url, "https://example.test/popup");
    EXPECT_EQ(site().loads()[0].timeoutSeconds, SitePolicy::kLoadTimeoutSeconds);
}

TEST_F(SiteViewDelegateTest, ANewWindowOfAGoneDelegateLoadsNothing) {
    delegate_->decidePolicy(NavigationAction{"https://example.test/popup", true, true});
    // The delegate is destroyed before the queue drains, and the queued load then does nothing.
    delegate_.reset();
    platform_.queue().drain();
    EXPECT_TRUE(site().loads().empty());
}

TEST_F(SiteViewDelegateTest, ResponsesAreDownloadedOrAllowedNeverLeftToTheEngine) {
    NavigationResponse pdf;
    pdf.mimeType = "application/pdf";
    // The answer follows SitePolicy::shouldDownload: PDF becomes a download and HTML is allowed.
    // Neither is left to the engine.
    EXPECT_EQ(delegate_->decideResponse(pdf), ResponsePolicy::download);
    NavigationResponse page;
    page.mimeType = "text/html";
    EXPECT_EQ(delegate_->decideResponse(page), ResponsePolicy::allow);
}

TEST_F(SiteViewDelegateTest, DownloadsGoToTheCenterWithTheHost) {
    auto download = std::make_shared<FakeDownload>();
    // The download goes to the recorder together with a weak reference to the controller, and it
    // is not cancelled.
    delegate_->downloadStarted(download);
    ASSERT_EQ(downloads_.tracked.size(), 1u);
    EXPECT_EQ(downloads_.tracked[0].first, download);
    EXPECT_EQ(downloads_.tracked[0].second.lock(), controller_);
    EXPECT_EQ(download->cancels, 0);
}

TEST_F(SiteViewDelegateTest, TheStandInCenterCancelsEveryDownload) {
    auto download = std::make_shared<FakeDownload>();
    // A default-constructed DownloadCenter cancels each download it is asked to track.
    DownloadCenter().track(download, controller_);
    EXPECT_EQ(download->cancels, 1);
}

TEST_F(SiteViewDelegateTest, TheSheetShowsOverTheHostsWindowAndAGoneHostCancels) {
    auto request = std::make_shared<FakeAuthenticationChallenge>();
    request->spaceValue =
        ProtectionSpace{"example.test", 443, "r", AuthenticationMethod::httpDigest};
    // The sheet's parent is the window behind the controller.
    delegate_->authenticate(request);
    ASSERT_EQ(platform_.fakeDialogs().openCount(), 1u);
    EXPECT_EQ(platform_.fakeDialogs().shown().back().parent, &window());
    platform_.fakeDialogs().pressCancel();

    // Once the controller is gone, the delegate has no window to show a sheet over, so the next
    // challenge is cancelled without a sheet.
    controller_.reset();
    auto late = std::make_shared<FakeAuthenticationChallenge>();
    late->spaceValue = request->spaceValue;
    delegate_->authenticate(late);
    EXPECT_EQ(late->answers, std::vector<FakeAuthenticationChallenge::Answer>{
                                 FakeAuthenticationChallenge::Answer::cancel});
}

TEST_F(SiteViewDelegateTest, FinishedNavigationsReachTheHook) {
    // Each didFinishNavigation call runs the hook once.
    delegate_->didFinishNavigation();
    EXPECT_EQ(finished_, 1);
}

}  // namespace
}  // namespace vx::test
