/*
 * Tests where the controller runs calls to page functions. callWindowFunction runs in the
 * browser's current tab, in the orb script world, when the browser is shown and has a tab. If the
 * browser is shown without a tab, the call does nothing; otherwise it runs in the page's default
 * world. Voice events always go to the page. The fixture counts the scripts already run at set up,
 * so each test sees only its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "ControllerFixture.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"

namespace vx::test {
namespace {

// The guard means a page without the function skips the call instead of throwing, since && stops
// at a missing property.
constexpr const char* kOpenSettings = "window.vxOrbOpenSettings && window.vxOrbOpenSettings({})";

class PageFunctionCallTest : public ControllerFixture {
protected:
    PageFunctionCallTest() : ControllerFixture("vx-page-call-") {
        context_.browser = browser_;
        controller_ = shownController();
        // Counted after showing, which may already have run scripts of its own.
        pageScriptsBefore_ = webViewOf(*controller_).scripts().size();
    }

    // Scripts the page ran since the fixture was set up.
    std::vector<FakeWebView::Script> newPageScripts() {
        const auto& scripts = webViewOf(*controller_).scripts();
        // Iterator arithmetic needs a signed offset, hence the cast from size_t.
        return {scripts.begin() + static_cast<std::ptrdiff_t>(pageScriptsBefore_), scripts.end()};
    }

    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    // Offered to the browser by address as its current tab; it is never shown in a window.
    FakeWebView tab_{WebViewConfiguration{}};
    std::shared_ptr<WebViewController> controller_;
    std::size_t pageScriptsBefore_ = 0;
};

struct BrowserCase {
    const char* name;
    bool shown;  // shown over the page, and not on its way out
    bool hasTab;
    bool inPage;  // where the call runs: the page, else the tab (when there is one)
};

void PrintTo(const BrowserCase& row, std::ostream* out) {
    *out << row.name;
}

class CallWindowFunctionTest : public PageFunctionCallTest,
                               public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(CallWindowFunctionTest, RunsInTheShownTabElseInThePage) {
    browser_->shown = GetParam().shown;
    browser_->currentTab = GetParam().hasTab ? &tab_ : nullptr;

    controller_->callWindowFunction("vxOrbOpenSettings", Json::object());

    const auto page = newPageScripts();
    if (GetParam().inPage) {
        ASSERT_EQ(page.size(), 1u);
        EXPECT_EQ(page[0].source, kOpenSettings);
        // An empty world name is the page's own default world.
        EXPECT_EQ(page[0].world, "");
        EXPECT_TRUE(tab_.scripts().empty());
        return;
    }
    EXPECT_TRUE(page.empty());
    if (!GetParam().hasTab) {
        EXPECT_TRUE(tab_.scripts().empty());
        return;
    }
    ASSERT_EQ(tab_.scripts().size(), 1u);
    EXPECT_EQ(tab_.scripts()[0].source, kOpenSettings);
    EXPECT_EQ(tab_.scripts()[0].world, BrowserOpener::kOrbWorld);
}

// The shown flag alone picks the target: with a tab but not shown, the call still runs in the
// page.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallWindowFunctionTest,
    ::testing::Values(BrowserCase{"NoBrowser", false, false, true},
                      BrowserCase{"ShownWithATab", true, true, false},
                      BrowserCase{"ShownWithoutATab", true, false, false},
                      // Being dismissed, the browser no longer counts as shown, tab or not.
                      BrowserCase{"BeingDismissed", false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFunctionCallTest, WithoutAWebViewACallDoesNothing) {
    auto unbuilt = WebViewController::create(context_, std::nullopt);
    unbuilt->callWindowFunction("vxOrbOpenSettings", Json::object());
    unbuilt->sendVoiceEvent(Json{{"state", "end"}});
    // The unbuilt controller never made a web view, so the calls found none to run in, and the
    // only web view is the fixture's.
    EXPECT_EQ(platform_.webViews().size(), 1u);
}

TEST_F(PageFunctionCallTest, VoiceEventsGoToThePageEvenWhileTheBrowserIsShown) {
    browser_->shown = true;
    browser_->currentTab = &tab_;

    controller_->sendVoiceEvent(Json{{"state", "partial"}, {"text", "one/two"}});

    const auto page = newPageScripts();
    ASSERT_EQ(page.size(), 1u);
    // The event goes through the JSON serializer, which writes "/" as "\/".
    EXPECT_EQ(page[0].source,
              R"(window.vxOrbVoice && window.vxOrbVoice({"state":"partial","text":"one\/two"}))");
    EXPECT_EQ(page[0].world, "");
    EXPECT_TRUE(tab_.scripts().empty());
}

TEST_F(PageFunctionCallTest, CurrentWindowIsTheScenesWhileItLasts) {
    EXPECT_EQ(controller_->currentWindow(), nullptr);
    auto scene = std::make_shared<FakeWindowScene>();
    controller_->setScene(scene);
    EXPECT_EQ(controller_->currentWindow(), &scene->window());
    scene.reset();
    // The controller does not keep the scene alive: once the test's pointer goes, its window is no
    // longer reported.
    EXPECT_EQ(controller_->currentWindow(), nullptr);
}

}  // namespace
}  // namespace vx::test
