#include <gtest/gtest.h>

#include <memory>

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
    PanelSitePagesTest() {
        controller_->loadView();
        controller_->beginFileDrag(kDrag);
    }
    // The drag the suite page has under way, and its key for a record.
    static constexpr const char* kDrag = "0123456789abcdef0123456789abcdef";
    static std::string key(const std::string& record) { return kDrag + (":" + record); }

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
    drop(*social, {key("doc-1"), key("doc-2")});
    ASSERT_EQ(suitePage().calls().size(), 1u);
    const auto& call = suitePage().calls()[0];
    EXPECT_EQ(call.body, FloatingPanel::kFilesExportCall);
    EXPECT_EQ(call.arguments, (Json{{"keys", {key("doc-1"), key("doc-2")}}}));
    // Nothing to ask for: no keys, keys that are not texts, a drop inside an inner frame.
    drop(*social, Json::array());
    drop(*social, {key("doc-1"), 2});
    drop(*social, key("doc-1"));
    drop(*social, {key("doc-1")}, FrameInfo{false, "", ""});
    EXPECT_EQ(suitePage().calls().size(), 1u);
}

// A site knows records' ids, and may have read the keys of a drag that is over; it gets
// nothing with them.
TEST_F(PanelSitePagesTest, OnlyKeysOfTheSuitePagesDragUnderWayAreAskedFor) {
    auto social = make(PanelKind::social);
    drop(*social, {"doc-1"});
    drop(*social, {":doc-1"});
    drop(*social, {key("")});
    drop(*social, {"fedcba9876543210fedcba9876543210:doc-1"});
    drop(*social, {key("doc-1"), "doc-2"});
    EXPECT_TRUE(suitePage().calls().empty());

    // The drag ends (no panel of the router's here to wait for): its keys are taken no more.
    std::vector<Json> answers;
    controller_->endFileDrag(kDrag, Reply([&](std::optional<Json> value, auto) {
                                 answers.push_back(value.value_or(nullptr));
                             }));
    drop(*social, {key("doc-1")});
    EXPECT_EQ(suitePage().calls().size(), 1u) << "taken until the end has settled";
    platform_.queue().drain();
    EXPECT_EQ(answers, std::vector<Json>{Json("ok")});
    drop(*social, {key("doc-1")});
    EXPECT_EQ(suitePage().calls().size(), 1u);

    // A new drag takes its own keys only.
    controller_->beginFileDrag("fedcba9876543210fedcba9876543210");
    drop(*social, {key("doc-1")});
    drop(*social, {"fedcba9876543210fedcba9876543210:doc-1"});
    EXPECT_EQ(suitePage().calls().size(), 2u);
}

// The end of a drag waits for the drops the site pages sent before it: a page takes a script
// after the messages it sent before, so each made page gets one in the drop world, which holds
// the end until it has run.
TEST_F(PanelSitePagesTest, TheEndOfADragWaitsForAScriptInEverySitePage) {
    auto ai = make(PanelKind::ai);
    ai->select(1);
    // The pages keep their scripts' completions, and with them the hold, past the test's end.
    auto released = std::make_shared<bool>(false);
    ai->holdUntilDropsDelivered(
        std::shared_ptr<void>(nullptr, [released](void*) { *released = true; }));
    for (int site : {0, 1}) {
        const auto sources = dropWorldScripts(*platform_.webViewBehind(&ai->web(site)));
        ASSERT_FALSE(sources.empty()) << site;
        EXPECT_EQ(sources.back(), "0") << site;
    }
    EXPECT_FALSE(*released);
}

}  // namespace
}  // namespace vx::test
