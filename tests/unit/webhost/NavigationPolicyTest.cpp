/*
 * Checks how a controller decides navigations. Each URL is asked through the web view's delegate,
 * once as the main frame and once as a sub-frame. The test then compares the returned policy and
 * the side effects: http and https go to the recording browser in a new tab, and mailto and tel go
 * to the platform's opener only from the main frame. The other listed schemes, and upper-case
 * spellings of known ones, open nothing. Later tests cover new-window links and what the
 * controller does once a navigation finishes or the content process ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "IncomingFixture.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Which outside handler, if any, a URL is expected to reach.
enum class Effect { none, browser, desktop };

struct SchemeCase {
    std::string url;
    NavigationPolicy policy;
    Effect effect;
};

// gtest prints parameters with this on failure, so only the URL shows rather than the whole case.
std::ostream& operator<<(std::ostream& out, const SchemeCase& c) {
    return out << '"' << c.url << '"';
}

// Short aliases keep each row of the case table on one line.
constexpr auto Allow = NavigationPolicy::allow;
constexpr auto Cancel = NavigationPolicy::cancel;

class NavigationPolicyTest : public IncomingFixture,
                             public ::testing::WithParamInterface<std::tuple<SchemeCase, bool>> {};

// Asked the way the engine asks: through the web view's delegate.
TEST_P(NavigationPolicyTest, DecidesByTheSchemeAsWrittenAndHandsWebAndMailAddressesOn) {
    const auto& [expected, isMainFrame] = GetParam();
    auto controller = shownController();
    auto* delegate = viewOf(*controller).configuration().delegate;
    // The controller is its own delegate, so asking the delegate exercises the same method the
    // engine calls.
    ASSERT_EQ(delegate, controller.get());

    // Started by the user's click: a sub-frame's navigation never goes to the desktop.
    auto policy =
        delegate->decidePolicy(NavigationAction{expected.url, isMainFrame, false, 1});

    EXPECT_EQ(policy, expected.policy);
    // A web URL reaches the browser from either frame: both the main-frame and the inner-frame
    // case expect exactly one opening, with no query and in a new tab.
    if (expected.effect == Effect::browser) {
        ASSERT_EQ(browser_->openings.size(), 1u);
        EXPECT_EQ(browser_->openings[0].url, expected.url);
        EXPECT_EQ(browser_->openings[0].query, std::nullopt);
        EXPECT_TRUE(browser_->openings[0].newTab);
    } else {
        EXPECT_THAT(browser_->openings, IsEmpty());
    }
    // The desktop is reached only from the main frame: "tel:+441234"-style cases from an inner
    // frame still return Cancel but leave openedURIs empty.
    if (expected.effect == Effect::desktop && isMainFrame) {
        EXPECT_THAT(platform_.openedURIs(), ElementsAre(expected.url));
    } else {
        EXPECT_THAT(platform_.openedURIs(), IsEmpty());
    }
    // The page stays where it was.
    EXPECT_THAT(loadedUrls(*controller), ElementsAre("vxoffice://app/index.html"));
}

// Combine pairs each of the 23 URLs with false and true, giving 46 cases.
INSTANTIATE_TEST_SUITE_P(
    Schemes, NavigationPolicyTest,
    ::testing::Combine(
        ::testing::Values(SchemeCase{"", Cancel, Effect::none},
                          SchemeCase{"vxoffice://app/sheets/index.html", Allow, Effect::none},
                          SchemeCase{"about:blank", Allow, Effect::none},
                          SchemeCase{"about:srcdoc", Allow, Effect::none},
                          SchemeCase{"blob:vxoffice://app/4f1c2a", Allow, Effect::none},
                          SchemeCase{"data:text/html,<p>hi</p>", Allow, Effect::none},
                          SchemeCase{"http://example.com/page", Cancel, Effect::browser},
                          SchemeCase{"https://example.com/a?b=c#d", Cancel, Effect::browser},
                          SchemeCase{"mailto:someone@example.com?subject=Hi", Cancel,
                                     Effect::desktop},
                          SchemeCase{"tel:+44%2020%201234", Cancel, Effect::desktop},
                          // Never handed to the desktop, whatever the page links to.
                          SchemeCase{"file:///etc/passwd", Cancel, Effect::none},
                          SchemeCase{"javascript:alert(1)", Cancel, Effect::none},
                          SchemeCase{"ftp://example.com/file", Cancel, Effect::none},
                          SchemeCase{"sms:+441234", Cancel, Effect::none},
                          SchemeCase{"vxoffice-x://app/index.html", Cancel, Effect::none},
                          SchemeCase{"example.com/page", Cancel, Effect::none},
                          SchemeCase{"//example.com/page", Cancel, Effect::none},
                          SchemeCase{":nothing", Cancel, Effect::none},
                          // Compared exactly with the lower-case names.
                          SchemeCase{"HTTPS://EXAMPLE.COM/", Cancel, Effect::none},
                          SchemeCase{"Mailto:someone@example.com", Cancel, Effect::none},
                          SchemeCase{"TEL:+441234", Cancel, Effect::none},
                          SchemeCase{"VXOFFICE://app/index.html", Cancel, Effect::none},
                          SchemeCase{"File:///etc/passwd", Cancel, Effect::none}),
        ::testing::Bool()),
    [](const auto& info) {
        // The URLs hold characters a test name cannot, so names come from the frame kind and the
        // case index, such as "mainFrame_3".
        return std::string(std::get<1>(info.param) ? "main" : "inner") + "Frame_" +
               std::to_string(info.index);
    });

// A link that asks for a new window is decided the same way; no window is made for it.
class NewWindowLinkTest : public IncomingFixture {};

TEST_F(NewWindowLinkTest, ToTheWebOpensABrowserTabOnly) {
    auto controller = shownController();

    // The third field is the new-window request; the fourth is left to its default here.
    auto policy = controller->decidePolicy(NavigationAction{"https://example.com/", true, true});

    EXPECT_EQ(policy, NavigationPolicy::cancel);
    ASSERT_EQ(browser_->openings.size(), 1u);
    // The only web view is the controller's own, so cancelling the link built no extra window.
    EXPECT_EQ(platform_.webViews().size(), 1u);
}

// --- Finished navigations and the content process -------------------------------------------

class PageLifecycleTest : public IncomingFixture {};

TEST_F(PageLifecycleTest, TheFirstFinishedNavigationMarksThePageLoadedForGood) {
    auto controller = shownController();
    EXPECT_FALSE(controller->pageLoaded());

    // Finishing a navigation sets the flag, and the content process ending afterwards does not
    // clear it.
    viewOf(*controller).finishNavigation();
    EXPECT_TRUE(controller->pageLoaded());

    controller->contentProcessDidTerminate();
    EXPECT_TRUE(controller->pageLoaded());
}

TEST_F(PageLifecycleTest, AfterTheContentProcessEndsAPageWithAUrlReloads) {
    // Showing at a start path loads it once; the recovery that follows is a reload, so the load
    // count stays at one.
    auto controller = shownController("doc/index.html");

    viewOf(*controller).configuration().delegate->contentProcessDidTerminate();

    EXPECT_EQ(viewOf(*controller).reloads(), 1);
    EXPECT_EQ(viewOf(*controller).loads().size(), 1u);
}

TEST_F(PageLifecycleTest, AfterTheContentProcessEndsAnEmptyWebViewGoesToTheStartPage) {
    // Although the controller was created with the sheets path, the recovery below loads the app's
    // root start page.
    auto controller = WebViewController::create(context_, "sheets/index.html");
    controller->loadView();  // nothing loaded yet

    controller->contentProcessDidTerminate();

    auto& view = viewOf(*controller);
    EXPECT_EQ(view.reloads(), 0);
    ASSERT_EQ(view.loads().size(), 1u);
    EXPECT_EQ(view.loads()[0].url, "vxoffice://app/index.html");
    // The start page is loaded with a 60-second timeout.
    EXPECT_EQ(view.loads()[0].timeoutSeconds, 60);
}

}  // namespace
}  // namespace vx::test
