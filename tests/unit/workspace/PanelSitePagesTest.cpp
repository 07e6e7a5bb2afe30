#include <gtest/gtest.h>

#include "PanelFixture.h"
#include "core/PageScripts.h"
#include "workspace/FileDrop.h"

namespace vx::test {
namespace {

const std::string kUnsupportedTest = composePageScript(page_scripts::kUnsupportedBrowserTest);

// Notes when it goes whether the page it serves (known from its first finished load) was
// already let go.
class WatchingDelegate final : public WebViewDelegate {
public:
    WatchingDelegate(std::function<WebView*()> page, FakePlatform& platform,
                     std::vector<bool>& pageGoneFirst)
        : page_(std::move(page)), platform_(platform), pageGoneFirst_(pageGoneFirst) {}
    ~WatchingDelegate() override { pageGoneFirst_.push_back(fake_ && fake_->released()); }
    void didFinishNavigation() override {
        if (!fake_) fake_ = platform_.webViewBehind(page_());
    }

private:
    std::function<WebView*()> page_;
    FakePlatform& platform_;
    std::vector<bool>& pageGoneFirst_;
    std::shared_ptr<FakeWebView> fake_;
};

// Panels whose site pages carry the site policy (a real delegate), over fake pages, in a window
// whose suite page is made.
class PanelSitePagesTest : public PanelFixture {
protected:
    PanelSitePagesTest() { controller_->loadView(); }

    std::shared_ptr<FloatingPanel> make(PanelKind kind) {
        auto withPolicy = parts();
        withPolicy.makeSiteDelegate = [this](std::weak_ptr<WebViewController> host,
                                             SiteViewDelegate::Hooks hooks) {
            ++delegatesMade_;
            return std::make_unique<SiteViewDelegate>(platform_, downloads_, std::move(host),
                                                      std::move(hooks));
        };
        auto made = std::make_shared<FloatingPanel>(kind, controller_, platform_, settings_,
                                                    std::move(withPolicy));
        made->show(std::nullopt, std::nullopt);
        return made;
    }
    FakeWebView& suitePage() { return *platform_.webViewBehind(controller_->webView()); }
    // Posts a drop of `keys` at (10, 20) from the panel's current page.
    void drop(FloatingPanel& panel, Json keys, FrameInfo frame = {}) {
        pageOf(panel).deliverMessage(FileDrop::kHandlerName, {{"keys", keys}, {"x", 10}, {"y", 20}},
                                     frame, FileDrop::kWorld);
    }
    std::vector<std::string> dropWorldScripts(FakeWebView& page) {
        std::vector<std::string> sources;
        for (const auto& script : page.scripts()) {
            if (script.world == FileDrop::kWorld) sources.push_back(script.source);
        }
        return sources;
    }

    DownloadCenter downloads_;
    int delegatesMade_ = 0;
};

TEST_F(PanelSitePagesTest, EachSitePageHasItsOwnPolicyDelegate) {
    auto ai = make(PanelKind::ai);
    auto& first = pageOf(*ai);
    ai->select(1);
    auto& second = pageOf(*ai);
    ai->select(0);
    EXPECT_EQ(delegatesMade_, 2);
    ASSERT_NE(first.configuration().delegate, nullptr);
    EXPECT_NE(first.configuration().delegate, second.configuration().delegate);
    // The policy is the site policy: a page's own suite scheme is refused.
    NavigationAction action;
    action.url = "vxoffice://app/index.html";
    action.isMainFrame = true;
    EXPECT_EQ(first.configuration().delegate->decidePolicy(action), NavigationPolicy::cancel);
}

TEST_F(PanelSitePagesTest, ADelegateOutlivesItsPage) {
    std::vector<bool> pageGoneFirst;
    {
        auto withWatch = parts();
        withWatch.makeSiteDelegate = [&](std::weak_ptr<WebViewController>,
                                         SiteViewDelegate::Hooks hooks) {
            return std::make_unique<WatchingDelegate>(hooks.view, platform_, pageGoneFirst);
        };
        auto mail = std::make_shared<FloatingPanel>(PanelKind::mail, controller_, platform_,
                                                    settings_, std::move(withWatch));
        mail->show(std::nullopt, std::nullopt);
        pageOf(*mail).finishNavigation();
    }
    EXPECT_EQ(pageGoneFirst, std::vector<bool>{true});
}

TEST_F(PanelSitePagesTest, OnlyTheTopFramesFullScreenMessagesCount) {
    struct Case {
        Json body;
        bool mainFrame;
        bool pageFull;
    };
    const Case cases[] = {
        {{{"on", true}}, true, true},       {{{"on", true}}, false, false},
        {{{"on", "true"}}, true, false},    {{{"on", 1}}, true, false},
        {Json::array({true}), true, false},
    };
    for (const auto& c : cases) {
        auto watch = make(PanelKind::watch);
        pageOf(*watch).deliverMessage("vxFullscreen", c.body, FrameInfo{c.mainFrame, "", ""});
        EXPECT_EQ(watch->isPageFull(), c.pageFull) << c.body.dump() << c.mainFrame;
        EXPECT_EQ(watch->isFull(), c.pageFull);
        watch->hide();
    }
    // The page leaving its full screen returns the panel to its floating frame.
    auto watch = make(PanelKind::watch);
    const Rect floating = watch->frame();
    pageOf(*watch).deliverMessage("vxFullscreen", {{"on", true}});
    pageOf(*watch).deliverMessage("vxFullscreen", {{"on", false}});
    EXPECT_FALSE(watch->isFull());
    EXPECT_EQ(watch->frame(), floating);
}

TEST_F(PanelSitePagesTest, AMessageFromAPageWhosePanelIsGoneDoesNothing) {
    auto ai = make(PanelKind::ai);
    auto page = platform_.webViewBehind(viewOf(*ai).page());
    ai.reset();
    page->deliverMessage("vxFullscreen", {{"on", true}});
    page->deliverMessage(FileDrop::kHandlerName, {{"keys", {"a"}}}, {}, FileDrop::kWorld);
    EXPECT_TRUE(suitePage().calls().empty());
}

TEST_F(PanelSitePagesTest, WithoutASuitePageADropAsksNobody) {
    auto pageless = WebViewController::create(context_, std::nullopt);
    auto mail =
        std::make_shared<FloatingPanel>(PanelKind::mail, pageless, platform_, settings_, parts());
    ASSERT_EQ(pageless->webView(), nullptr);
    platform_.webViewBehind(&mail->web(0))
        ->deliverMessage(FileDrop::kHandlerName, {{"keys", {"doc-1"}}}, {}, FileDrop::kWorld);
    EXPECT_TRUE(suitePage().calls().empty());
}

TEST_F(PanelSitePagesTest, ADropAsksTheSuitePageForTheKeysFiles) {
    auto social = make(PanelKind::social);
    drop(*social, {"doc-1", "doc-2"});
    ASSERT_EQ(suitePage().calls().size(), 1u);
    const auto& call = suitePage().calls()[0];
    EXPECT_EQ(call.body, FloatingPanel::kFilesExportCall);
    EXPECT_EQ(call.arguments, (Json{{"keys", {"doc-1", "doc-2"}}}));
    // Nothing to ask for: no keys, keys that are not texts, a drop inside an inner frame.
    drop(*social, Json::array());
    drop(*social, {"doc-1", 2});
    drop(*social, "doc-1");
    drop(*social, {"doc-1"}, FrameInfo{false, "", ""});
    EXPECT_EQ(suitePage().calls().size(), 1u);
}

TEST_F(PanelSitePagesTest, OnlyAListOfRecordsReachesTheSitePage) {
    const Json record = {{"name", "a.txt"}, {"mime", "text/plain"}, {"b64", "aGk="}};
    struct Case {
        const char* what;
        ScriptResult result;
        bool handed;
    };
    const Case cases[] = {
        {"failure", ScriptResult::failure("TypeError"), false},
        {"undefined", ScriptResult::success(std::nullopt), false},
        {"empty list", ScriptResult::success(Json::array()), false},
        {"an object", ScriptResult::success(record), false},
        {"a list with a text", ScriptResult::success(Json::array({record, "b"})), false},
        {"records", ScriptResult::success(Json::array({record, record})), true},
    };
    for (const auto& c : cases) {
        auto social = make(PanelKind::social);
        auto& site = pageOf(*social);
        const auto before = dropWorldScripts(site).size();
        drop(*social, {"doc-1"});
        suitePage().calls().back().done(c.result);
        const auto scripts = dropWorldScripts(site);
        if (!c.handed) {
            EXPECT_EQ(scripts.size(), before) << c.what;
            continue;
        }
        ASSERT_EQ(scripts.size(), before + 1) << c.what;
        EXPECT_EQ(scripts.back(), FileDrop::putFilesScript(Json::array({record, record}), 10, 20));
    }
}

TEST_F(PanelSitePagesTest, FilesGoToThePageTheyWereDroppedOnAfterASiteSwitch) {
    auto social = make(PanelKind::social);
    auto& dropped = pageOf(*social);
    drop(*social, {"doc-1"});
    social->select(2);
    suitePage().calls().back().done(ScriptResult::success(Json::array({Json::object()})));
    EXPECT_EQ(dropWorldScripts(dropped).size(), 1u);
    EXPECT_TRUE(dropWorldScripts(pageOf(*social)).empty());
}

TEST_F(PanelSitePagesTest, ChecksFollowSelectionAndFinishedLoadsAndASwitchHidesTheBanner) {
    auto watch = make(PanelKind::watch);  // Netflix, its page not loading in the fake
    auto& netflix = pageOf(*watch);
    platform_.queue().advance(1.5);
    ASSERT_EQ(netflix.scriptSources(), std::vector<std::string>{kUnsupportedTest});
    netflix.scripts().back().done(ScriptResult::success(Json(true)));
    auto& banner = viewOf(*watch).fakeBanner();
    ASSERT_TRUE(banner.shown);
    EXPECT_EQ(banner.text,
              "Netflix plays only in your browser or its own app, not inside other apps.");
    banner.tap(0);
    EXPECT_EQ(platform_.openedURIs(), std::vector<std::string>{"https://www.netflix.com/browse"});

    watch->select(3);
    EXPECT_FALSE(banner.shown);
    EXPECT_FALSE(watch->checks().isBannerShown());
    // The earlier page's later check finds it no longer current; the new one is checked twice.
    platform_.queue().advance(5.0);
    EXPECT_EQ(netflix.scriptSources().size(), 1u);
    auto& youtube = pageOf(*watch);
    EXPECT_EQ(youtube.scriptSources().size(), 2u);

    // A finished load of the current page is checked again.
    const auto before = youtube.scriptSources().size();
    youtube.finishNavigation();
    platform_.queue().advance(5.0);
    EXPECT_EQ(youtube.scriptSources().size(), before + 2);
}

TEST_F(PanelSitePagesTest, APageStillLoadingIsCheckedOnlyOnceItFinishes) {
    auto watch = make(PanelKind::watch);
    watch->select(1);
    auto& prime = pageOf(*watch);
    platform_.queue().advance(5.0);
    const auto settled = prime.scriptSources().size();
    prime.changeLoading(true, 0.3);
    watch->select(0);
    watch->select(1);
    platform_.queue().advance(5.0);
    EXPECT_EQ(prime.scriptSources().size(), settled);
}

}  // namespace
}  // namespace vx::test
