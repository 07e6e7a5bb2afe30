/*
 * Tests WebBlocks, which serves the page bridge's op "web" with three acts. A sync places one web
 * view per block inside a clip rectangle, on a pass-through layer laid over the controller's page.
 * A nav drives one block's history or hands its address to the browser. A clear removes every
 * block. The fixture installs WebBlocks into the context, builds a controller with a scene and a
 * loaded view, and sends each call through pageServices.webBlocks with a ReplyCapture. Blocks
 * persist across calls within a test, so cases that share a fixture begin with clear. Block views
 * report their address and title to the page as scripts calling WebBlocks::kReportFunction.
 */
#include <gtest/gtest.h>

#include "content/BrowserSites.h"
#include "content/UserAgent.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeDownload.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "fakes/RecordingDownloads.h"
#include "fakes/ReplyCapture.h"
#include "shared/PageFullscreenScript.h"
#include "webhost/WebViewController.h"
#include "workspace/WebBlocks.h"

namespace vx::test {
namespace {

// A block as a page describes it.
Json block(const std::string& id, const std::string& url, double x, double y, double w = 300,
           double h = 200) {
    // The defaults give a 300 by 200 block, the size most frame expectations below use.
    return Json{{"id", id}, {"url", url}, {"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// The default clip starts at the origin and covers 1000 by 800, so block frames equal their page
// coordinates.
Json syncOf(Json blocks, Json clip = Json{{"x", 0}, {"y", 0}, {"w", 1000}, {"h", 800}}) {
    return Json{{"op", "web"}, {"act", "sync"}, {"clip", clip}, {"blocks", std::move(blocks)}};
}

// A controller with its page in a scene, and the op "web" served by the web blocks.
class WebBlocksTest : public ContextFixture {
protected:
    WebBlocksTest() : ContextFixture("vx-webblocks-") {
        context_.browser = browser_;
        context_.downloadCenter = downloads_;
        // WebBlocks is installed into the context before any controller is created from it.
        WebBlocks::install(context_);
        controller_ = WebViewController::create(context_, std::nullopt);
        controller_->setScene(scene_);
        controller_->loadView();
        page().setUrl("vxoffice://app/docs/index.html");
    }

    // Forces op to "web" and sends the body as a bridge call on the fixture's controller. The
    // capture records the value, the error and how many times the call was answered.
    std::shared_ptr<ReplyCapture> web(Json body) {
        auto answer = std::make_shared<ReplyCapture>();
        body["op"] = "web";
        context_.pageServices.webBlocks(
            BridgeCall{"web", std::move(body), ReplyCapture::into(answer), *controller_, {}});
        return answer;
    }
    FakeWebView& page() { return *platform_.webViewBehind(controller_->webView()); }
    // Throws std::bad_cast if the controller's web blocks are of another type.
    WebBlocks& blocks() { return dynamic_cast<WebBlocks&>(*controller_->webBlocks()); }
    // The most recently made pass-through view, which these tests treat as the controller's only
    // layer.
    FakePassThroughView& layer() { return *platform_.passThroughViews().back(); }
    FakeWebView& viewOf(const std::string& id) {
        auto* view = blocks().view(id);
        if (!view) throw std::logic_error("no block " + id);
        return *platform_.webViewBehind(view);
    }
    // Finds a block's entry in the layer by comparing view pointers. It throws when the block has
    // no view or is not in the layer.
    const FakePassThroughView::Block& placed(const std::string& id) {
        for (const auto& entry : layer().blocks()) {
            if (entry.view == blocks().view(id)) return entry;
        }
        throw std::logic_error("block " + id + " is not in the layer");
    }
    // The reports the page got, in order.
    std::vector<std::string> reports() {
        std::vector<std::string> found;
        for (const auto& source : page().scriptSources()) {
            if (source.find(WebBlocks::kReportFunction) != std::string::npos) {
                found.push_back(source);
            }
        }
        return found;
    }

    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    std::shared_ptr<RecordingDownloads> downloads_ = std::make_shared<RecordingDownloads>();
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    std::shared_ptr<WebViewController> controller_;
};

TEST_F(WebBlocksTest, ASyncPlacesBlockViewsInsideTheClipOverThePage) {
    // Frames are relative to the clip. Block a at (110,70) in a clip at (100,50) lands at (10,20),
    // and b at (500,300) lands at (400,250) keeping its own 200 by 100 size.
    auto answer = web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 110, 70),
                                          block("b", "http://127.0.0.1:1/b", 500, 300, 200, 100)}),
                             Json{{"x", 100}, {"y", 50}, {"w", 800}, {"h", 600}}));
    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(layer().page(), controller_->webView());
    EXPECT_EQ(layer().clip(), (Rect{100, 50, 800, 600}));
    EXPECT_FALSE(layer().isHidden());
    ASSERT_EQ(blocks().count(), 2u);
    EXPECT_EQ(placed("a").frame, (Rect{10, 20, 300, 200}));
    EXPECT_EQ(placed("b").frame, (Rect{400, 250, 200, 100}));
    // Each new block loads its URL once with the block timeout and is observed for URL and title
    // changes.
    ASSERT_EQ(viewOf("a").loads().size(), 1u);
    EXPECT_EQ(viewOf("a").loads()[0].url, "http://127.0.0.1:1/a");
    EXPECT_EQ(viewOf("a").loads()[0].timeoutSeconds, WebBlocks::kLoadTimeoutSeconds);
    EXPECT_EQ(viewOf("b").loads()[0].url, "http://127.0.0.1:1/b");
    EXPECT_TRUE(viewOf("a").observed());
}

TEST_F(WebBlocksTest, BlockViewsNameThemselvesAsSitesExpectAndCarryOnlyTheFullscreenScript) {
    web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
    const auto& configuration = viewOf("a").configuration();
    EXPECT_EQ(configuration.applicationName, "Version/18.0 Safari/605.1.15");
    EXPECT_TRUE(configuration.scriptsCanOpenWindows);
    EXPECT_TRUE(configuration.backForwardGestures);
    EXPECT_TRUE(configuration.inspectable);
    // Block views have no message handlers and no scheme handler. Their only user script is the
    // fullscreen script, injected into every frame at document start.
    EXPECT_FALSE(configuration.fullscreenAllowed) << "a page's full screen fills its block";
    EXPECT_TRUE(configuration.messageHandlers.empty());
    EXPECT_FALSE(configuration.schemeHandler);
    ASSERT_EQ(configuration.userScripts.size(), 1u);
    EXPECT_EQ(configuration.userScripts[0].source, pageFullscreenScript());
    EXPECT_EQ(configuration.userScripts[0].frames, InjectedFrames::all);
    EXPECT_EQ(configuration.userScripts[0].time, InjectionTime::documentStart);
    EXPECT_NE(configuration.delegate, nullptr);
}

TEST_F(WebBlocksTest, TheSameSyncAgainChangesNothingAndAMoveSetsOnlyThatFrame) {
    const Json two = Json::array(
        {block("a", "http://127.0.0.1:1/a", 0, 0), block("b", "http://127.0.0.1:1/b", 400, 0)});
    web(syncOf(two));
    const auto views = platform_.webViews().size();
    // Repeating the same sync reuses every view and sets no frame again.
    web(syncOf(two));
    EXPECT_EQ(platform_.webViews().size(), views);
    EXPECT_EQ(placed("a").frameSets, 1);
    EXPECT_EQ(placed("b").frameSets, 1);
    EXPECT_EQ(viewOf("a").loads().size(), 1u);

    // After the move, only b's frame is set a second time, to (420,30), and no view is created.
    web(syncOf(Json::array(
        {block("a", "http://127.0.0.1:1/a", 0, 0), block("b", "http://127.0.0.1:1/b", 420, 30)})));
    EXPECT_EQ(placed("a").frameSets, 1);
    EXPECT_EQ(placed("b").frameSets, 2);
    EXPECT_EQ(placed("b").frame, (Rect{420, 30, 300, 200}));
    EXPECT_EQ(platform_.webViews().size(), views);
}

TEST_F(WebBlocksTest, ABlockLeftOutButKeptByIdHidesAndComesBackWithItsPage) {
    web(syncOf(Json::array(
        {block("a", "http://127.0.0.1:1/a", 0, 0), block("b", "http://127.0.0.1:1/b", 400, 0)})));
    WebView* b = blocks().view("b");
    viewOf("b").changeUrl("http://127.0.0.1:1/b/next");

    Json hide = syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)}));
    hide["ids"] = {"a", "b"};
    // Because ids still lists b, leaving b out of blocks hides it rather than removing it.
    web(hide);
    EXPECT_EQ(blocks().view("b"), b);
    EXPECT_TRUE(placed("b").hidden);
    EXPECT_FALSE(placed("a").hidden);

    // Bringing b back shows the same view at the page the user reached. It is not reloaded, since
    // the sync does not ask for a load.
    web(syncOf(Json::array(
        {block("a", "http://127.0.0.1:1/a", 0, 0), block("b", "http://127.0.0.1:1/b", 400, 0)})));
    EXPECT_EQ(blocks().view("b"), b);
    EXPECT_FALSE(placed("b").hidden);
    EXPECT_EQ(viewOf("b").url(), "http://127.0.0.1:1/b/next") << "still where the user went";
    EXPECT_EQ(viewOf("b").loads().size(), 1u);
}

// Which of the blocks "a" and "b" survive a sync whose other parts are damaged.
TEST_F(WebBlocksTest, MistypedBlocksOrIdsFallBackToTheDefaults) {
    struct Case {
        const char* what;
        Json blocks;
        Json ids;  // null: no "ids"
        std::vector<std::string> left;
        std::vector<std::string> hidden;
    };
    const Json a = block("a", "http://127.0.0.1:1/a", 0, 0);
    // A non-object entry discards the whole blocks list. When ids is not an array of strings, it
    // is replaced by the valid blocks' ids. A view survives only if its id is in ids, and is
    // hidden when its block is absent.
    const std::vector<Case> cases{
        {"a non-object entry means no blocks; ids keep b",
         Json::array({a, 5}),
         Json{"b"},
         {"b"},
         {"b"}},
        {"a non-object entry and no ids remove all", Json::array({a, "x"}), nullptr, {}, {}},
        {"blocks not an array", Json("a"), nullptr, {}, {}},
        {"ids with a number are the blocks' ids", Json::array({a}), Json{"b", 1}, {"a"}, {}},
        {"ids not an array are the blocks' ids", Json::array({a}), Json("b"), {"a"}, {}},
        {"a block without a text id is skipped",
         Json::array({a, Json{{"id", 7}}}),
         nullptr,
         {"a"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a cleared set, then makes a and b visible.
        web(Json{{"act", "clear"}});
        web(syncOf(Json::array({a, block("b", "http://127.0.0.1:1/b", 400, 0)})));
        Json message = syncOf(c.blocks);
        if (!c.ids.is_null()) message["ids"] = c.ids;
        EXPECT_EQ(web(message)->value, Json("ok"));
        std::vector<std::string> left;
        std::vector<std::string> hidden;
        for (const char* id : {"a", "b"}) {
            if (!blocks().view(id)) continue;
            left.push_back(id);
            if (placed(id).hidden) hidden.push_back(id);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(layer().blocks().size(), c.left.size());
    }
}

TEST_F(WebBlocksTest, ALoadHappensOnlyWhenAskedAndTheAddressDiffers) {
    struct Case {
        const char* what;
        Json load;
        std::string url;
        std::optional<std::string> loaded;
    };
    const std::vector<Case> cases{
        {"same address", true, "http://127.0.0.1:1/a", std::nullopt},
        {"another address", true, "http://127.0.0.1:1/other", "http://127.0.0.1:1/other"},
        {"not asked", false, "http://127.0.0.1:1/other", std::nullopt},
        {"asked with a text", "true", "http://127.0.0.1:1/other", std::nullopt},
        {"a dotted name", true, "example.test", "https://example.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        web(Json{{"act", "clear"}});
        web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
        Json moved = block("a", c.url, 0, 0);
        moved["load"] = c.load;
        web(syncOf(Json::array({moved})));
        const auto& loads = viewOf("a").loads();
        ASSERT_GE(loads.size(), 1u);
        if (c.loaded) {
            ASSERT_EQ(loads.size(), 2u);
            EXPECT_EQ(loads[1].url, *c.loaded);
        } else {
            EXPECT_EQ(loads.size(), 1u);
        }
    }
}

TEST_F(WebBlocksTest, AnAddressTheEngineRewroteIsNotLoadedAgain) {
    struct Case {
        const char* what;
        std::string first;  // the address the block was made with
        std::string shown;  // what the engine shows for it
        std::string again;  // the address of the next sync with load
        bool loads;
    };
    // A load is skipped when the requested address normalises to what the engine shows: a trailing
    // slash, a lowered host, a dropped default port 80, or https added to a dotted name. Path case
    // still counts, and so does a page the user moved on to.
    const std::vector<Case> cases{
        {"slash added", "http://127.0.0.1:1", "http://127.0.0.1:1/", "http://127.0.0.1:1", false},
        {"same address twice", "http://127.0.0.1:1/a", "http://127.0.0.1:1/a",
         "http://127.0.0.1:1/a", false},
        {"host lowered", "http://LocalHost:1/a", "http://localhost:1/a", "http://LocalHost:1/a",
         false},
        {"dotted name", "Example.TEST", "https://example.test/", "Example.TEST", false},
        {"default port dropped", "http://127.0.0.1:80/x", "http://127.0.0.1/x",
         "http://127.0.0.1:80/x", false},
        {"the user went on", "http://127.0.0.1:1/a", "http://127.0.0.1:1/a/next",
         "http://127.0.0.1:1/a", true},
        {"path case differs", "http://127.0.0.1:1/a", "http://127.0.0.1:1/a",
         "http://127.0.0.1:1/A", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        web(Json{{"act", "clear"}});
        web(syncOf(Json::array({block("a", c.first, 0, 0)})));
        viewOf("a").setUrl(c.shown);
        Json again = block("a", c.again, 0, 0);
        again["load"] = true;
        web(syncOf(Json::array({again})));
        // The identical second sync checks that a reload is not repeated once the view shows the
        // new address.
        web(syncOf(Json::array({again})));
        EXPECT_EQ(viewOf("a").loads().size(), c.loads ? 2u : 1u);
    }
}

TEST_F(WebBlocksTest, AWordSearchesAndABlockWithoutAddressShowsTheNewTabPage) {
    Json bare = block("n", "", 0, 0);
    bare.erase("url");
    // A word with no dot becomes a search, while a missing or blank url loads the new tab page's
    // HTML in place of any URL.
    web(syncOf(Json::array({block("w", "weather", 0, 0), bare, block("e", "   ", 0, 0)})));
    const std::string search = BrowserSites::read(settings_).searchPage;
    ASSERT_EQ(viewOf("w").loads().size(), 1u);
    // Only the part of the search page before '?' is compared, because the query carries the word.
    EXPECT_EQ(viewOf("w").loads()[0].url.rfind(search.substr(0, search.find('?')), 0), 0u)
        << viewOf("w").loads()[0].url;
    EXPECT_NE(viewOf("w").loads()[0].url.find("q=weather"), std::string::npos);
    for (const char* id : {"n", "e"}) {
        EXPECT_TRUE(viewOf(id).loads().empty()) << id;
        ASSERT_EQ(viewOf(id).htmlLoads().size(), 1u) << id;
        EXPECT_EQ(viewOf(id).htmlLoads()[0], newTabPage(BrowserSites::read(settings_)));
    }
}

TEST_F(WebBlocksTest, HiddenHidesTheWholeLayerAndKeepsEveryView) {
    const Json one = Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)});
    Json hidden = syncOf(one);
    hidden["hidden"] = true;
    // The Boolean true hides the whole layer while each block inside stays unhidden. The text
    // "true" does not hide it.
    web(hidden);
    EXPECT_TRUE(layer().isHidden());
    EXPECT_FALSE(placed("a").hidden);
    hidden["hidden"] = "true";
    web(hidden);
    EXPECT_FALSE(layer().isHidden()) << "only the Boolean true hides";
    EXPECT_EQ(blocks().count(), 1u);
}

TEST_F(WebBlocksTest, NumbersMissingMistypedOrNegativeCountAsZero) {
    struct Case {
        Json clip;
        Json place;  // merged into the block
        Rect clipRect;
        Rect frame;
    };
    // Mistyped or missing numbers become 0, and negative widths and heights become 0, while
    // positions keep their sign. Frames are the block's position minus the clip origin. For
    // example, a clip y of 5 gives frame y 0-5=-5, and a clip x of 1e300 with a block x of -1e300
    // gives -2e300.
    const std::vector<Case> cases{
        {nullptr, Json::object(), {}, {0, 0, 300, 200}},
        {Json{{"x", "5"}, {"y", 5}, {"w", -3}, {"h", 10}},
         Json{{"x", "1"}, {"w", -10}},
         {0, 5, 0, 10},
         {0, -5, 0, 200}},
        {Json("clip"), Json{{"h", true}}, {}, {0, 0, 300, 0}},
        {Json{{"x", 1e300}}, Json{{"x", -1e300}}, {1e300, 0, 0, 0}, {-2e300, 0, 300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip.dump() + " " + c.place.dump());
        Json b = block("a", "http://127.0.0.1:1/a", 0, 0);
        b.update(c.place);
        Json message = syncOf(Json::array({b}));
        if (c.clip.is_null()) {
            message.erase("clip");
        } else {
            message["clip"] = c.clip;
        }
        EXPECT_EQ(web(message)->value, Json("ok"));
        EXPECT_EQ(layer().clip(), c.clipRect);
        EXPECT_EQ(placed("a").frame, c.frame);
    }
}

TEST_F(WebBlocksTest, EachDistinctAddressAndTitleIsReportedOnce) {
    web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
    FakeWebView& a = viewOf("a");
    a.changeUrl("http://127.0.0.1:1/a");
    a.changeTitle("A");
    a.changeTitle("A");
    a.changeUrl("http://127.0.0.1:1/a");
    a.changeTitle("B");
    a.changeUrl("about:blank");
    a.changeUrl("data:text/html,x");
    a.changeUrl("https://example.test/");
    // Reports are deduplicated on the title and URL pair, and about:blank and data: addresses are
    // never reported. The first report carries an empty title, and the URL is JSON with escaped
    // slashes.
    EXPECT_EQ(
        reports(),
        (std::vector<std::string>{
            R"(window.vxWebBlock && window.vxWebBlock("a", {"title":"","url":"http:\/\/127.0.0.1:1\/a"}))",
            R"(window.vxWebBlock && window.vxWebBlock("a", {"title":"A","url":"http:\/\/127.0.0.1:1\/a"}))",
            R"(window.vxWebBlock && window.vxWebBlock("a", {"title":"B","url":"http:\/\/127.0.0.1:1\/a"}))",
            R"(window.vxWebBlock && window.vxWebBlock("a", {"title":"B","url":"https:\/\/example.test\/"}))",
        }));
}

TEST_F(WebBlocksTest, ARemovedBlockReportsNothingMoreAndComesBackFresh) {
    web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
    auto old = platform_.webViewBehind(blocks().view("a"));
    old->changeUrl("http://127.0.0.1:1/a");
    // An empty sync removes the block, releasing its view and ending its observation.
    web(syncOf(Json::array()));
    EXPECT_EQ(blocks().count(), 0u);
    EXPECT_TRUE(old->released());
    EXPECT_FALSE(old->observed());
    web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
    viewOf("a").changeUrl("http://127.0.0.1:1/a");
    // A new view with the same id keeps no memory of earlier reports, so the same pair is reported
    // a second time.
    EXPECT_EQ(reports().size(), 2u) << "the new view reports its pair again";
}

TEST_F(WebBlocksTest, NavigationActsOnTheNamedBlockOnly) {
    web(syncOf(Json::array(
        {block("a", "http://127.0.0.1:1/a", 0, 0), block("b", "http://127.0.0.1:1/b", 400, 0)})));
    struct Case {
        Json body;
        int backs, forwards, reloads;
        std::size_t openings;
    };
    // The rows run in order on one view and their counters accumulate, so each row lists running
    // totals. print, an unknown id, a missing id and a non-text cmd change nothing, but each still
    // answers ok.
    const std::vector<Case> cases{
        {Json{{"id", "a"}, {"cmd", "back"}}, 1, 0, 0, 0},
        {Json{{"id", "a"}, {"cmd", "forward"}}, 1, 1, 0, 0},
        {Json{{"id", "a"}, {"cmd", "reload"}}, 1, 1, 1, 0},
        {Json{{"id", "a"}, {"cmd", "browser"}}, 1, 1, 1, 1},
        {Json{{"id", "a"}, {"cmd", "print"}}, 1, 1, 1, 1},
        {Json{{"id", "zz"}, {"cmd", "back"}}, 1, 1, 1, 1},
        {Json{{"cmd", "back"}}, 1, 1, 1, 1},
        {Json{{"id", "a"}, {"cmd", 3}}, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        Json body = c.body;
        body["act"] = "nav";
        EXPECT_EQ(web(body)->value, Json("ok"));
        EXPECT_EQ(viewOf("a").backs(), c.backs);
        EXPECT_EQ(viewOf("a").forwards(), c.forwards);
        EXPECT_EQ(viewOf("a").reloads(), c.reloads);
        EXPECT_EQ(browser_->openings.size(), c.openings);
    }
    EXPECT_EQ(viewOf("b").backs() + viewOf("b").forwards() + viewOf("b").reloads(), 0);
    // The browser command opens the block's current URL in a new tab with no query, on behalf of
    // this controller.
    ASSERT_EQ(browser_->openings.size(), 1u);
    EXPECT_EQ(browser_->openings[0].url, "http://127.0.0.1:1/a");
    EXPECT_EQ(browser_->openings[0].query, std::nullopt);
    EXPECT_TRUE(browser_->openings[0].newTab);
    EXPECT_EQ(browser_->openings[0].controller, controller_.get());
}

TEST_F(WebBlocksTest, ClearAndThePagesCommittedNavigationRemoveEveryBlock) {
    // A clear and a committed navigation of the page each remove every block and detach the layer.
    // The next sync reattaches that same layer.
    for (const char* how : {"clear", "commit"}) {
        SCOPED_TRACE(how);
        web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
        viewOf("a").changeUrl("http://127.0.0.1:1/a");
        ASSERT_TRUE(layer().isAttached());
        if (std::string(how) == "clear") {
            EXPECT_EQ(web(Json{{"act", "clear"}})->value, Json("ok"));
        } else {
            page().commitNavigation();
        }
        EXPECT_EQ(blocks().count(), 0u);
        EXPECT_TRUE(layer().blocks().empty());
        EXPECT_FALSE(layer().isAttached());
        // The next sync starts from nothing and lays the layer over the page again.
        const auto before = reports().size();
        web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
        EXPECT_TRUE(layer().isAttached());
        viewOf("a").changeUrl("http://127.0.0.1:1/a");
        EXPECT_EQ(reports().size(), before + 1);
        web(Json{{"act", "clear"}});
    }
    EXPECT_EQ(platform_.passThroughViews().size(), 1u) << "one layer for the controller's life";
}

TEST_F(WebBlocksTest, EveryKnownActAnswersOkAndAnyOtherAnError) {
    struct Case {
        Json body;
        std::optional<Json> value;
        std::optional<std::string> error;
    };
    // Only the exact lower-case acts succeed, even with missing or mistyped fields. Anything else,
    // including "Sync", gets "Unknown web call", and every call is answered exactly once.
    const std::vector<Case> cases{
        {Json{{"act", "sync"}}, Json("ok"), std::nullopt},
        {Json{{"act", "sync"}, {"blocks", nullptr}, {"clip", 3}}, Json("ok"), std::nullopt},
        {Json{{"act", "nav"}}, Json("ok"), std::nullopt},
        {Json{{"act", "clear"}, {"extra", 1}}, Json("ok"), std::nullopt},
        {Json::object(), std::nullopt, "Unknown web call"},
        {Json{{"act", 1}}, std::nullopt, "Unknown web call"},
        {Json{{"act", "Sync"}}, std::nullopt, "Unknown web call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        auto answer = web(c.body);
        EXPECT_EQ(answer->answers, 1);
        EXPECT_EQ(answer->value, c.value);
        EXPECT_EQ(answer->error, c.error);
    }
    EXPECT_EQ(blocks().count(), 0u);
}

TEST_F(WebBlocksTest, WithoutThePagesWebViewASyncDoesNothingButAnswers) {
    // This controller never loaded its view. Its web blocks are still made, and a sync answers ok,
    // but no block is created and the layer stays detached.
    auto bare = WebViewController::create(context_, std::nullopt);
    auto answer = std::make_shared<ReplyCapture>();
    context_.pageServices.webBlocks(
        BridgeCall{"web",
                   syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})),
                   ReplyCapture::into(answer),
                   *bare,
                   {}});
    EXPECT_EQ(answer->value, Json("ok"));
    auto made = std::dynamic_pointer_cast<WebBlocks>(bare->webBlocks());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->count(), 0u);
    EXPECT_FALSE(made->layer().isAttached());
}

TEST_F(WebBlocksTest, ALayerThatCannotGoOverThePageIsTriedAgainAtTheNextSync) {
    web(Json{{"act", "clear"}});
    // The layer refuses to attach, yet the sync still makes the block. The next sync, once
    // attaching works, lays the layer over the page.
    layer().attachable = false;
    web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
    EXPECT_FALSE(layer().isAttached());
    EXPECT_EQ(blocks().count(), 1u) << "the blocks are kept for when it can";
    layer().attachable = true;
    web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
    EXPECT_TRUE(layer().isAttached());
}

TEST_F(WebBlocksTest, DownloadsOfABlockGoToTheDownloadCenterWithItsWindow) {
    web(syncOf(Json::array({block("a", "http://127.0.0.1:1/a", 0, 0)})));
    // A block's delegate sends downloads to the context's download center with the controller, and
    // it cancels navigation to the suite's own scheme.
    viewOf("a").configuration().delegate->downloadStarted(
        std::make_shared<FakeDownload>("http://127.0.0.1:1/a.zip"));
    ASSERT_EQ(downloads_->tracked.size(), 1u);
    EXPECT_EQ(downloads_->tracked[0].second.lock(), controller_);
    EXPECT_EQ(viewOf("a").configuration().delegate->decidePolicy(
                  NavigationAction{"vxoffice://app/index.html"}),
              NavigationPolicy::cancel);
}

}  // namespace
}  // namespace vx::test
