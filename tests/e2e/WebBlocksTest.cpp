/*
 * Drives the web blocks end to end. A test page calls window.web through the bridge with the acts
 * sync, nav and clear, and each block becomes a separate web view placed in a pass-through layer
 * over the page. Results are checked from several sides: the GTK widgets' bounds and visibility,
 * the reports list the page collects, a loopback site's request counts, a recording browser
 * opener, and pixels of window snapshots. The fixture must install its opener and the web blocks
 * and register the site pages before the test page opens. One case moves the real pointer with
 * xdotool and is skipped when that tool is missing.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "LoopbackSite.h"
#include "PointerClick.h"
#include "ToolRun.h"
#include "content/UserAgent.h"
#include "platform/gtk/GtkPassThroughView.h"
#include "webhost/BrowserOpener.h"
#include "workspace/WebBlocks.h"

namespace vx::e2e {
namespace {

// The browser openings asked for; no browser is shown.
class RecordingOpener final : public BrowserOpener {
public:
    void openBrowser(WebViewController&, const std::string& url,
                     const std::optional<std::string>& query, bool newTab,
                     bool /*skipHandOver*/) override {
        // Only plain openings in a new tab with no query are kept, so the "browser" navigation can
        // be checked against an exact list of addresses.
        if (!query && newTab) urls.push_back(url);
    }
    std::vector<std::string> urls;
};

// A site page that names itself, and takes the title "clicked" at a click.
std::string sitePage(const std::string& title, const std::string& color) {
    // The title is used both as the document title and as the visible text. Clicking anywhere on
    // the body sets the title to "clicked", which the block then reports to the page.
    return "<!doctype html><html><head><title>" + title +
           "</title></head><body style='margin:0;height:100vh;background:" + color +
           ";font:28px sans-serif' onclick=\"document.title='clicked'\"><p style='padding:20px'>" +
           title + "</p></body></html>";
}

// The suite's test page in a real window, with the op "web" served by the web blocks and two
// loopback sites to show in them.
class WebBlocksTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // Stops after a fatal failure in the base setup, before using a window or context that may
        // not exist.
        if (HasFatalFailure()) return;
        // The process id makes the window title differ from run to run of the suite.
        window->setTitle("Web blocks under test " + std::to_string(getpid()));
        // The recorder replaces the real opener, so no browser is shown during the tests.
        context->browser = opener;
        WebBlocks::install(*context);
        site.page("/a", sitePage("Site A", "#2980b9"));
        site.page("/b", sitePage("Site B", "#27ae60"));
        // A second page under /b, so a block can navigate away and come back through history.
        site.page("/b/next", sitePage("Next B", "#c0392b"));
        open("test/web-blocks.html", "window.web");
    }

    // One "web" call from the page; its answer.
    Json web(const Json& body) {
        // Each call is one script evaluation in the page. The answer is read back as JSON text and
        // parsed, and a non-string result gives a null Json.
        evaluate(*controller->webView(), "web(" + body.dump() + ")");
        EXPECT_TRUE(waitForScript("window.answer !== undefined"));
        const auto text = evaluate(*controller->webView(), "JSON.stringify(window.answer)").result;
        return text && text->is_string() ? Json::parse(text->get<std::string>()) : Json();
    }
    // The clip is fixed at 900 by 700 from the origin. `extra` is merged last, so keys such as
    // "ids" or "hidden" are added to the body.
    Json sync(Json blocks, Json extra = Json::object()) {
        Json body{{"act", "sync"},
                  {"clip", {{"x", 0}, {"y", 0}, {"w", 900}, {"h", 700}}},
                  {"blocks", std::move(blocks)}};
        body.update(extra);
        return web(body);
    }
    static Json block(const std::string& id, const std::string& url, double x, double y) {
        // Every block is 380 by 260, so a block at x 30 spans 30 to 410 across and 120 to 380 down
        // when y is 120.
        return Json{{"id", id}, {"url", url}, {"x", x}, {"y", y}, {"w", 380}, {"h", 260}};
    }
    Json twoBlocks(double bx = 470) {
        // With the default bx of 470, block b spans 470 to 850, leaving a 60-pixel gap after block
        // a.
        return Json::array(
            {block("a", site.url("/a"), 30, 120), block("b", site.url("/b"), bx, 120)});
    }

    // A reference cast, so a webBlocks() object of another type throws std::bad_cast instead of
    // giving null.
    WebBlocks& blocks() { return dynamic_cast<WebBlocks&>(*controller->webBlocks()); }
    GtkWidget* blockWidget(const std::string& id) {
        // Null when no block has this id or its view is not a GtkWebView.
        auto* view = dynamic_cast<GtkWebView*>(blocks().view(id));
        return view ? view->widget() : nullptr;
    }
    GtkWidget* layerWidget() {
        return dynamic_cast<const GtkPassThroughView&>(blocks().layer()).widget();
    }
    GtkWidget* pageWidget() { return dynamic_cast<GtkWebView&>(*controller->webView()).widget(); }
    // Where a block is shown, in the page's coordinates.
    Rect shownAt(const std::string& id) {
        graphene_rect_t bounds;
        GtkWidget* widget = blockWidget(id);
        // An empty Rect stands for both a missing block and bounds GTK could not compute, which
        // keeps polling loops waiting.
        if (!widget || !gtk_widget_compute_bounds(widget, pageWidget(), &bounds)) return {};
        return {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    }
    bool reported(const std::string& id, const std::string& title, const std::string& path) {
        const Json probe{{"id", id}, {"title", title}, {"url", site.url(path)}};
        // The probe is dumped to text and dumped again as a JSON string literal for the script.
        // The match is on exact text, so a report must carry the same keys, order and values.
        return waitForScript(
            "reports.some(r => JSON.stringify(r) === " + Json(probe.dump()).dump() + ")");
    }
    int reportCount() {
        // Gives −1 when the evaluation has no result.
        return evaluate(*controller->webView(), "reports.length").result.value_or(-1).get<int>();
    }
    std::optional<Json> inBlock(const std::string& id, const std::string& script) {
        // Dereferences the view, so the block must exist.
        return evaluate(*blocks().view(id), script).result;
    }

    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    LoopbackSite site;
};

TEST_F(WebBlocksTest, TwoBlocksLoadReportAndARepeatedSyncChangesNothing) {
    EXPECT_EQ(sync(twoBlocks()), Json({{"value", "ok"}}));
    ASSERT_TRUE(reported("a", "Site A", "/a"));
    ASSERT_TRUE(reported("b", "Site B", "/b"));
    // Only block a's place is waited for, since both blocks are placed by the same sync.
    ASSERT_TRUE(waitFor([&] { return shownAt("a") == Rect{30, 120, 380, 260}; }, 10));
    EXPECT_EQ(shownAt("b"), (Rect{470, 120, 380, 260}));
    EXPECT_EQ(gtk_widget_get_parent(layerWidget()), gtk_widget_get_parent(pageWidget()))
        << "the layer lies in the page's own overlay";

    const auto agent = inBlock("a", "navigator.userAgent").value_or(Json("")).get<std::string>();
    const std::string tail = kUserAgentSuffix;
    EXPECT_TRUE(agent.ends_with(" " + tail)) << agent;
    // The first "Version/" must be where the suffix starts. So the suffix begins with it, and
    // nothing earlier in the agent contains it.
    EXPECT_EQ(agent.find("Version/"), agent.size() - tail.size()) << "named once: " << agent;

    WebView* a = blocks().view("a");
    const int reports = reportCount();
    EXPECT_EQ(sync(twoBlocks()), Json({{"value", "ok"}}));
    pause(0.5);
    // A second sync with the same blocks keeps the very same view object, with no new view and no
    // new report.
    EXPECT_EQ(blocks().view("a"), a);
    EXPECT_EQ(blocks().count(), 2u);
    EXPECT_EQ(reportCount(), reports);

    std::filesystem::create_directories(outputDir());
    ASSERT_TRUE(window->saveSnapshot(outputDir() / "web-blocks-two.png"));
}

// The colour of a pixel of a PNG file; none when it cannot be read.
struct Rgb {
    // Channels from 0 to 255.
    int r, g, b;
};
std::optional<Rgb> pixelOf(const std::filesystem::path& png, int x, int y) {
    g_autoptr(GFile) file = g_file_new_for_path(png.c_str());
    g_autoptr(GdkTexture) texture = gdk_texture_new_from_file(file, nullptr);
    // Null for an unreadable file or a point outside the image.
    if (!texture || x < 0 || y < 0 || x >= gdk_texture_get_width(texture) ||
        y >= gdk_texture_get_height(texture)) {
        return std::nullopt;
    }
    const int width = gdk_texture_get_width(texture);
    std::vector<guchar> bytes(static_cast<std::size_t>(width) * gdk_texture_get_height(texture) *
                              4);
    // Downloaded rows are width × 4 bytes with no padding, matching the index used below.
    gdk_texture_download(texture, bytes.data(), static_cast<gsize>(width) * 4);
    // Cairo's ARGB32 in memory order: blue, green, red, alpha.
    const guchar* pixel = bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

// Sum of the channel differences: block colour 29 80 b9 against 2b 80 b6 gives 2 + 0 + 3 = 5,
// under the tolerance of 12 used below.
int distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST_F(WebBlocksTest, BlockViewsHaveRoundedCorners) {
    sync(twoBlocks());
    ASSERT_TRUE(reported("a", "Site A", "/a"));
    ASSERT_TRUE(reported("b", "Site B", "/b"));
    ASSERT_TRUE(waitFor([&] { return shownAt("b") == Rect{470, 120, 380, 260}; }, 10));
    GtkWidget* widget = blockWidget("a");
    EXPECT_TRUE(gtk_widget_has_css_class(widget, GtkPassThroughView::kBlockClass));
    EXPECT_EQ(gtk_widget_get_overflow(widget), GTK_OVERFLOW_HIDDEN);

    graphene_point_t corner;
    const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
    // The block's top-left corner is taken in the window's coordinates, since the snapshot is of
    // the whole window.
    ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(gtk_widget_get_root(widget)), &origin,
                                         &corner));
    const auto shot = outputDir() / "web-blocks-corners.png";
    std::filesystem::create_directories(outputDir());
    const int x = static_cast<int>(corner.x);
    const int y = static_cast<int>(corner.y);
    const Rgb blockColor{0x29, 0x80, 0xb9};
    const Rgb pageColor{0xf4, 0xf1, 0xea};
    // The engine draws the block's page a while after it has loaded.
    std::optional<Rgb> inside;
    ASSERT_TRUE(waitFor(
        [&] {
            // Snapshot and read are retried together until a pixel four pixels in from the corner
            // shows the block's colour.
            inside = window->saveSnapshot(shot) ? pixelOf(shot, x + 4, y + 4) : std::nullopt;
            return inside && distance(*inside, blockColor) < 12;
        },
        15))
        << "the block's page is never drawn";
    const auto cornerPixel = pixelOf(shot, x, y);
    const auto edge = pixelOf(shot, x + 40, y);
    ASSERT_TRUE(cornerPixel && edge);
    // Forty pixels along the top edge the block is drawn, so only the corner pixel itself is
    // expected to differ.
    EXPECT_LT(distance(*edge, blockColor), 12) << "only the corner is cut";
    EXPECT_LT(distance(*cornerPixel, pageColor), distance(*cornerPixel, blockColor))
        << "the page shows through the block's corner";
}

TEST_F(WebBlocksTest, AnAddressTheEngineRewritesIsLoadedOnce) {
    site.page("/", sitePage("Site root", "#8e44ad"));
    // The engine shows it with a lower-case scheme and a "/" added.
    const std::string typed = "HTTP://127.0.0.1:" + std::to_string(site.port());
    Json root = block("r", typed, 30, 120);
    // "load" is set on every sync of this block; the test checks that it still causes only one
    // request.
    root["load"] = true;
    sync(Json::array({root}));
    ASSERT_TRUE(reported("r", "Site root", "/"));
    ASSERT_EQ(blocks().view("r")->url(), site.url("/"));
    EXPECT_EQ(site.requests("/"), 1);
    const int reports = reportCount();

    // Three more syncs with the same typed address must neither request the page again nor add
    // reports.
    for (int i = 0; i < 3; ++i) sync(Json::array({root}));
    pause(0.5);
    EXPECT_EQ(site.requests("/"), 1) << "a repeated sync loaded the page again";
    EXPECT_EQ(reportCount(), reports);
}

TEST_F(WebBlocksTest, BlocksMoveHideByIdComeBackWithTheirPageAndTheLayerHides) {
    sync(twoBlocks());
    ASSERT_TRUE(reported("b", "Site B", "/b"));
    // The block navigates itself, so the block's page no longer matches the address passed in
    // sync.
    inBlock("b", "location.href = '/b/next'; true");
    ASSERT_TRUE(reported("b", "Next B", "/b/next"));

    sync(twoBlocks(500));
    ASSERT_TRUE(waitFor([&] { return shownAt("b") == Rect{500, 120, 380, 260}; }, 10));
    EXPECT_EQ(shownAt("a"), (Rect{30, 120, 380, 260}));

    WebView* b = blocks().view("b");
    // Block b is left out of the blocks but named in "ids". It is then hidden and kept, with the
    // same view and page, not destroyed.
    sync(Json::array({block("a", site.url("/a"), 30, 120)}), {{"ids", {"a", "b"}}});
    EXPECT_EQ(blocks().view("b"), b);
    EXPECT_FALSE(gtk_widget_get_visible(blockWidget("b")));
    EXPECT_TRUE(gtk_widget_get_visible(blockWidget("a")));

    sync(twoBlocks(500));
    EXPECT_EQ(blocks().view("b"), b);
    EXPECT_TRUE(gtk_widget_get_visible(blockWidget("b")));
    // The view kept its own page, /b/next, even though sync passes /b.
    EXPECT_EQ(b->url(), site.url("/b/next")) << "the same page, not loaded again";

    // "hidden" hides the whole layer but keeps both blocks.
    sync(twoBlocks(500), {{"hidden", true}});
    EXPECT_FALSE(gtk_widget_get_visible(layerWidget()));
    EXPECT_EQ(blocks().count(), 2u);
    sync(twoBlocks(500));
    EXPECT_TRUE(gtk_widget_get_visible(layerWidget()));
}

TEST_F(WebBlocksTest, TheFourNavigationsActOnTheirBlock) {
    sync(twoBlocks());
    ASSERT_TRUE(reported("b", "Site B", "/b"));
    inBlock("b", "location.href = '/b/next'; true");
    ASSERT_TRUE(reported("b", "Next B", "/b/next"));
    WebView& b = *blocks().view("b");

    web({{"act", "nav"}, {"id", "b"}, {"cmd", "back"}});
    ASSERT_TRUE(waitFor([&] { return b.url() == site.url("/b"); }, 10));
    web({{"act", "nav"}, {"id", "b"}, {"cmd", "forward"}});
    ASSERT_TRUE(waitFor([&] { return b.url() == site.url("/b/next"); }, 10));

    // Waits for the page to finish loading, so the marker is set on the loaded page and a reload
    // is seen as the marker vanishing.
    ASSERT_TRUE(waitFor([&] { return inBlock("b", "document.readyState") == Json("complete"); }));
    inBlock("b", "window.marker = 1; true");
    EXPECT_EQ(web({{"act", "nav"}, {"id", "b"}, {"cmd", "reload"}}), Json({{"value", "ok"}}));
    ASSERT_TRUE(waitFor([&] { return inBlock("b", "window.marker === undefined") == Json(true); }))
        << "the page was loaded again";

    web({{"act", "nav"}, {"id", "b"}, {"cmd", "browser"}});
    // Exactly one opening, with block b's current address. The other block keeps its page.
    EXPECT_EQ(opener->urls, std::vector<std::string>{site.url("/b/next")});
    EXPECT_EQ(blocks().view("a")->url(), site.url("/a"));
}

TEST_F(WebBlocksTest, ClearAndThePagesNavigationRemoveTheBlocks) {
    sync(twoBlocks());
    ASSERT_TRUE(reported("a", "Site A", "/a"));
    // Clearing removes all blocks and takes the layer out of the widget tree.
    EXPECT_EQ(web({{"act", "clear"}}), Json({{"value", "ok"}}));
    EXPECT_EQ(blocks().count(), 0u);
    EXPECT_EQ(gtk_widget_get_parent(layerWidget()), nullptr);

    sync(twoBlocks());
    ASSERT_TRUE(reported("b", "Site B", "/b"));
    EXPECT_NE(gtk_widget_get_parent(layerWidget()), nullptr);
    // A navigation of the test page itself also empties the blocks and detaches the layer, with no
    // clear call.
    evaluate(*controller->webView(), "location.reload(); true");
    ASSERT_TRUE(waitFor([&] { return blocks().count() == 0; }, 10));
    EXPECT_EQ(gtk_widget_get_parent(layerWidget()), nullptr);
}

// Clicks by the X server's pointer: the case runs alone.
class WebBlocksPointerTest : public WebBlocksTest {
protected:
    // Clicks the window at a point of the page's coordinates.
    bool click(double x, double y) { return clickAt(*window, pageWidget(), x, y, 1); }
};

// The real pointer moves on the X screen, so the case cannot run alongside others that use the
// pointer.
TEST_F(WebBlocksPointerTest, AClickOnTheEmptyLayerReachesThePageAndOneOnABlockTheBlock) {
    if (!toolInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    sync(twoBlocks());
    ASSERT_TRUE(reported("a", "Site A", "/a"));
    ASSERT_TRUE(reported("b", "Site B", "/b"));
    ASSERT_TRUE(waitFor([&] { return shownAt("b") == Rect{470, 120, 380, 260}; }, 10));

    // This point lies below both blocks, which end at y 380, so the click should reach the test
    // page.
    ASSERT_TRUE(click(440, 500));
    ASSERT_TRUE(waitForScript("clicks.length === 1", 10)) << "the page never got the click";
    // A short wait that should fail: no block may have seen the first click.
    EXPECT_FALSE(waitForScript("reports.some(r => r.title === 'clicked')", 0.5));

    // This point is inside block b (470 to 850 across, 120 to 380 down).
    ASSERT_TRUE(click(600, 250));
    EXPECT_TRUE(reported("b", "clicked", "/b"));
    // The page still counts one click, so the click on the block did not pass through to it.
    EXPECT_EQ(evaluate(*controller->webView(), "clicks.length").result, Json(1));
    EXPECT_EQ(inBlock("a", "document.title"), Json("Site A"));
}

}  // namespace
}  // namespace vx::e2e
