// Floating panels in the real program, over sites of a loopback server of the test's own: a panel
// opens over the page by the menu or the Orb's "panel" act, hides and shows without reloading,
// asks its site a question, is dragged and resized by the pointer and keeps its frame across a
// restart, fills the window, zooms, and keeps each site's page across switches; a panel of any kind
// shown again, or a site switched back to, shows its page at once.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "KvRecords.h"
#include "LoopbackServer.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/Json.h"
#include "platform/Rect.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;
constexpr double kSiteTimeoutSeconds = 30;

// The assistant sites, on a loopback server (the test's thread sleeps while it waits): every path
// answers the site page, and "/report?<text>" notes what the page says of itself.
class LoopbackSites {
public:
    explicit LoopbackSites(std::string page)
        : page_(std::move(page)),
          server_([this](SoupServerMessage* message, const std::string& path, GHashTable*) {
              if (path == "/report") {
                  soup_server_message_set_status(message, 204, nullptr);
              } else {
                  LoopbackServer::answer(message, 200, "text/html", page_);
              }
          }) {}

    std::string origin() const { return server_.origin(); }
    // The pages' reports so far, in order ("load=/new", "width=388", "vxoffice=failed").
    std::vector<std::string> reports() const {
        constexpr std::string_view kReport = "/report?";
        std::vector<std::string> found;
        for (const auto& request : server_.requests()) {
            if (request.rfind(kReport, 0) != 0) continue;
            g_autofree char* decoded =
                g_uri_unescape_string(request.c_str() + kReport.size(), nullptr);
            found.emplace_back(decoded ? decoded : "");
        }
        return found;
    }
    int count(const std::string& report) const {
        int n = 0;
        for (const auto& seen : reports()) n += seen == report;
        return n;
    }
    bool waitFor(const std::string& report, double seconds = kSiteTimeoutSeconds) const {
        return waitUntil([&] { return count(report) > 0; }, seconds);
    }
    // The requests for pages so far, the pages' reports left out.
    std::vector<std::string> pageRequests() const {
        std::vector<std::string> found;
        for (const auto& request : server_.requests()) {
            if (request.rfind("/report", 0) != 0) found.push_back(request);
        }
        return found;
    }

private:
    const std::string page_;
    LoopbackServer server_;
};

class ProgramPanelsKeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const char* tool : {"xdotool", "import"}) {
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        const auto page = readWholeFile(sandbox.www() / "desktop" / "panel-site.html");
        ASSERT_TRUE(page);
        sites = std::make_unique<LoopbackSites>(*page);
        fs::copy_file(sandbox.www() / "desktop" / "panels-driver.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
        // Every assistant site is the loopback server.
        Json settings = Json::object();
        for (const char* name : {"Claude", "ChatGPT", "Perplexity"}) {
            settings[std::string("vx.panel.ai.origin.") + name] = sites->origin();
        }
        fs::create_directories(settingsFile().parent_path());
        ASSERT_TRUE(writeFileAtomically(settingsFile(), settings.dump()).ok());
        ASSERT_TRUE(sandbox.startSessionBus());
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- program output\n" << sandbox.output() << "--- site reports\n";
            if (sites) {
                for (const auto& report : sites->reports()) std::cerr << report << "\n";
            }
        }
    }

    fs::path settingsFile() const { return sandbox.configHome() / "vxoffice" / "settings.json"; }
    Json storedSetting(const std::string& key) const {
        const auto text = readWholeFile(settingsFile());
        if (!text) return nullptr;
        const auto settings = parseJson(*text);
        if (!settings || !settings->is_object() || !settings->contains(key)) return nullptr;
        return (*settings)[key];
    }

    void startProgram() {
        ASSERT_TRUE(sandbox.start());
        ASSERT_TRUE(records.waitFor("panelsDriver", kPageTimeoutSeconds)) << "no page";
    }

    // Hands `act` to the Orb's "panel" act through the page, and waits for it to be done.
    void panelAct(const Json& act) {
        ASSERT_TRUE(orderPanelAct(records, ++orders, act, kPageTimeoutSeconds))
            << "the page never handed on " << act.dump();
    }

    // The screen as a PNG in the shared folder of pictures, after a few frames were drawn.
    fs::path screenshot(const std::string& name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const fs::path folder = outputDir();
        fs::create_directories(folder);
        const auto png = folder / name;
        fs::remove(png);
        EXPECT_EQ(sandbox.runTool({"import", "-window", "root", png.string()}), 0);
        return png;
    }

    // Where the panel's dark card is on the screen now: the box around the pixels of its colour;
    // none when none shows.
    std::optional<Rect> panelOnScreen(const std::string& name) {
        return boxOnScreen(name, 23, 33, 59);
    }

    // The box around the pixels of colour (r, g, b) at or below `top` on the screen now; none
    // when there are none.
    std::optional<Rect> boxOnScreen(const std::string& name, int r, int g, int b, int top = 0) {
        return boxIn(screenshot(name), r, g, b, top);
    }

    // The box around the pixels of colour (r, g, b) at or below `top` in the picture `png`.
    static std::optional<Rect> boxIn(const fs::path& png, int r, int g, int b, int top = 0) {
        return colourBoxIn(png, r, g, b, top);
    }

    // Whether the screen shows the panel with the site page's own colours below its bar: the
    // heading's blue and the page's background, across the panel to its bottom.
    bool sitePageShows(const std::string& name) {
        const auto png = screenshot(name);
        const auto panel = boxIn(png, 23, 33, 59);
        if (!panel) return false;
        const int belowBar = static_cast<int>(panel->y + 40);
        const auto heading = boxIn(png, 46, 95, 209, belowBar);
        const auto page = boxIn(png, 223, 233, 255, belowBar);
        return heading && page && page->x >= panel->x && page->maxX() <= panel->maxX() &&
               page->width >= panel->width - 24 && page->maxY() >= panel->maxY() - 24;
    }

    // Presses at (x, y), moves by (dx, dy) in `steps`, and lets go, as a hand on a mouse does.
    void dragBy(double x, double y, double dx, double dy, int steps = 8) {
        auto at = [](double value) { return std::to_string(static_cast<int>(value)); };
        ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", at(x), at(y)}), 0);
        ASSERT_EQ(sandbox.runTool({"xdotool", "mousedown", "1"}), 0);
        for (int step = 1; step <= steps; ++step) {
            ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", at(x + dx * step / steps),
                                       at(y + dy * step / steps)}),
                      0);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        ASSERT_EQ(sandbox.runTool({"xdotool", "mouseup", "1"}), 0);
    }

    // The suite's own list of the sample documents in the window, and the assistant's panel over
    // it showing the drop page of a site server of its own: where the first document and the
    // panel are on the screen. Pictures are named after `shot`.
    struct DropScene {
        std::unique_ptr<LoopbackSites> site;
        Rect item;
        Rect panel;
    };
    void showDocumentsBesideADropSite(DropScene& scene, const std::string& shot) {
        scene.site = serve("panel-drop.html");
        ASSERT_NO_FATAL_FAILURE(setSetting("vx.panel.ai.origin.Claude", scene.site->origin()));
        fs::copy_file(sandbox.www() / "desktop" / "panels-suite-list.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(sandbox.activateAction("menuAssistant", kPageTimeoutSeconds));
        ASSERT_TRUE(scene.site->waitFor("load=/new"));
        std::optional<Rect> item;
        ASSERT_TRUE(waitUntil(
            [&] { return (item = boxOnScreen(shot + "-before.png", 200, 40, 160)).has_value(); },
            10))
            << "the suite page lists no document";
        const auto panel = panelOnScreen(shot + "-panel.png");
        ASSERT_TRUE(panel);
        scene.item = *item;
        scene.panel = *panel;
    }

    // A drag as a hand on a mouse makes it that a page starts: pressed, held a moment so the page
    // starts its drag, moved slowly, held over the target, let go.
    void dragAsAPageDrags(double fromX, double fromY, double toX, double toY) {
        auto at = [](double value) { return std::to_string(static_cast<int>(value)); };
        ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", at(fromX), at(fromY)}), 0);
        ASSERT_EQ(sandbox.runTool({"xdotool", "mousedown", "1"}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        constexpr int kSteps = 40;
        for (int step = 1; step <= kSteps; ++step) {
            ASSERT_EQ(
                sandbox.runTool({"xdotool", "mousemove", at(fromX + (toX - fromX) * step / kSteps),
                                 at(fromY + (toY - fromY) * step / kSteps)}),
                0);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(sandbox.runTool({"xdotool", "mouseup", "1"}), 0);
    }

    // What a site page reported, in order, for a failure's message.
    static std::string said(const LoopbackSites& site) {
        std::string text;
        for (const auto& report : site.reports()) text += report + "; ";
        return text;
    }

    // Whether a site page reported a JSON file of a suite document among its drops.
    static bool documentArrived(const LoopbackSites& site) {
        for (const auto& report : site.reports()) {
            if (report.starts_with("file=") &&
                report.find(".json|application/json|{") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    void click(double x, double y) {
        ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", std::to_string(static_cast<int>(x)),
                                   std::to_string(static_cast<int>(y)), "click", "1"}),
                  0);
    }

    // Adds `key` to the settings the program starts with.
    void setSetting(const std::string& key, const Json& value) {
        auto text = readWholeFile(settingsFile());
        ASSERT_TRUE(text);
        auto settings = parseJson(*text);
        ASSERT_TRUE(settings && settings->is_object());
        (*settings)[key] = value;
        ASSERT_TRUE(writeFileAtomically(settingsFile(), settings->dump()).ok());
    }

    // A site server of its own serving `page` (a file of the test pages).
    std::unique_ptr<LoopbackSites> serve(const std::string& page) {
        const auto text = readWholeFile(sandbox.www() / "desktop" / page);
        EXPECT_TRUE(text) << page;
        return std::make_unique<LoopbackSites>(text.value_or(""));
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    std::shared_ptr<void> display = holdDisplay();
    std::unique_ptr<LoopbackSites> sites;
    int orders = 0;
};

bool near(double a, double b) {
    return std::abs(a - b) <= 2;
}

TEST_F(ProgramPanelsKeyboardFocusTest, APanelOpensOverThePageHidesWithoutReloadingAndAsks) {
    ASSERT_NO_FATAL_FAILURE(startProgram());

    ASSERT_TRUE(sandbox.activateAction("menuAssistant", kPageTimeoutSeconds));
    ASSERT_TRUE(sites->waitFor("load=/new")) << "the assistant's site never loaded";
    const auto shown = panelOnScreen("panels-open.png");
    ASSERT_TRUE(shown) << "no panel on the screen";
    EXPECT_GE(shown->width, 300);
    EXPECT_GE(shown->height, 240);
    // A site page never reaches the suite's own scheme.
    ASSERT_TRUE(sites->waitFor("vxoffice=failed"));
    EXPECT_EQ(sites->count("vxoffice=reached"), 0);

    // Hidden and shown again by the menu, the page is the same one, not loaded again.
    ASSERT_TRUE(sandbox.activateAction("menuAssistant", kPageTimeoutSeconds));
    EXPECT_TRUE(waitUntil([&] { return !panelOnScreen("panels-hidden.png"); }, 10));
    ASSERT_TRUE(sandbox.activateAction("menuAssistant", kPageTimeoutSeconds));
    EXPECT_TRUE(waitUntil([&] { return panelOnScreen("panels-shown-again.png").has_value(); }, 10));
    EXPECT_EQ(sites->count("load=/new"), 1);

    // A question goes to the site's ask address, encoded.
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}, {"question", "a b"}}));
    EXPECT_TRUE(sites->waitFor("load=/new?q=a%20b"));

    // Another site gets a page of its own; back on the first, its page is still there.
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}, {"site", "chatgpt"}}));
    EXPECT_TRUE(sites->waitFor("load=/"));
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}, {"site", 0}}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(sites->count("load=/new"), 1);
    EXPECT_EQ(sites->count("load=/new?q=a%20b"), 1);
    EXPECT_EQ(storedSetting("vx.panel.ai.site"), 0);
}

TEST_F(ProgramPanelsKeyboardFocusTest, DragResizeFillAndZoomByHandAndTheFrameOutlivesARestart) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(sandbox.activateAction("menuAssistant", kPageTimeoutSeconds));
    ASSERT_TRUE(sites->waitFor("load=/new"));
    const auto first = panelOnScreen("panels-before-drag.png");
    ASSERT_TRUE(first);

    // Dragged by its bar, above the picker and the buttons.
    ASSERT_NO_FATAL_FAILURE(dragBy(first->x + first->width / 2, first->y + 3, -200, 60));
    const auto dragged = panelOnScreen("panels-dragged.png");
    ASSERT_TRUE(dragged);
    EXPECT_TRUE(near(dragged->x, first->x - 200)) << dragged->x << " from " << first->x;
    EXPECT_TRUE(near(dragged->y, first->y + 60)) << dragged->y << " from " << first->y;
    EXPECT_TRUE(near(dragged->width, first->width));
    ASSERT_TRUE(storedSetting("vx.panel.ai.frame").is_string());

    // Resized by its bottom-right grip.
    ASSERT_NO_FATAL_FAILURE(dragBy(dragged->maxX() - 6, dragged->maxY() - 6, 80, -50));
    const auto resized = panelOnScreen("panels-resized.png");
    ASSERT_TRUE(resized);
    EXPECT_TRUE(near(resized->x, dragged->x));
    EXPECT_TRUE(near(resized->width, dragged->width + 80)) << resized->width;
    EXPECT_TRUE(near(resized->height, dragged->height - 50)) << resized->height;
    const Json frame = storedSetting("vx.panel.ai.frame");
    ASSERT_TRUE(frame.is_string());

    // Larger text by the bar's button: the page's viewport narrows, and the zoom is kept.
    const auto widths = sites->reports();
    ASSERT_NO_FATAL_FAILURE(dragBy(resized->maxX() - 6 - 2 * 32 - 15, resized->y + 20, 0, 0));
    EXPECT_TRUE(waitUntil([&] { return storedSetting("vx.panel.ai.zoom.Claude") == 1.1; }, 10))
        << storedSetting("vx.panel.ai.zoom.Claude").dump();
    EXPECT_TRUE(waitUntil([&] { return sites->reports().size() > widths.size(); }, 10))
        << "the page's width did not change";
    // And by the key, with the focus in the page.
    ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", std::to_string(int(resized->x + 60)),
                               std::to_string(int(resized->y + 120)), "click", "1"}),
              0);
    ASSERT_EQ(sandbox.runTool({"xdotool", "key", "--clearmodifiers", "ctrl+equal"}), 0);
    EXPECT_TRUE(waitUntil([&] { return storedSetting("vx.panel.ai.zoom.Claude") == 1.2; }, 10))
        << storedSetting("vx.panel.ai.zoom.Claude").dump();

    // Filling covers the window across; the floating frame stays what was saved.
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}, {"full", true}}));
    const auto filled = panelOnScreen("panels-fill.png");
    ASSERT_TRUE(filled);
    EXPECT_GT(filled->width, resized->width + 200);
    EXPECT_EQ(storedSetting("vx.panel.ai.frame"), frame);
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}, {"full", false}}));
    const auto floating = panelOnScreen("panels-unfilled.png");
    ASSERT_TRUE(floating);
    EXPECT_TRUE(near(floating->x, resized->x) && near(floating->width, resized->width));

    // After a restart the panel comes back where it was left, at its zoom.
    ASSERT_TRUE(sandbox.stopWith(SIGTERM, 30));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}}));
    EXPECT_TRUE(waitUntil([&] { return sites->count("load=/new") >= 2; }, kSiteTimeoutSeconds));
    const auto restarted = panelOnScreen("panels-after-restart.png");
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(near(restarted->x, resized->x)) << restarted->x << " was " << resized->x;
    EXPECT_TRUE(near(restarted->y, resized->y)) << restarted->y << " was " << resized->y;
    EXPECT_TRUE(near(restarted->width, resized->width));
    EXPECT_TRUE(near(restarted->height, resized->height));
    EXPECT_EQ(storedSetting("vx.panel.ai.zoom.Claude"), 1.2);
}

TEST_F(ProgramPanelsKeyboardFocusTest, APagesFullScreenInNestedFramesFillsThePanelAndEscapeLeaves) {
    auto streaming = serve("panel-fullscreen.html");
    ASSERT_NO_FATAL_FAILURE(setSetting("vx.panel.watch.origin.Netflix", streaming->origin()));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "watch"}, {"site", 0}}));
    ASSERT_TRUE(streaming->waitFor("load=/inner")) << "the innermost frame never loaded";
    const auto floating = panelOnScreen("panels2-fullscreen-before.png");
    ASSERT_TRUE(floating);

    // The button fills the innermost frame, which fills the page below the bar.
    ASSERT_NO_FATAL_FAILURE(
        click(floating->x + floating->width / 2, floating->y + floating->height / 2));
    ASSERT_TRUE(streaming->waitFor("fs/inner=on"));
    EXPECT_TRUE(streaming->waitFor("fs/browse=on")) << "the top frame never took it";
    const auto filled = panelOnScreen("panels2-fullscreen-on.png");
    ASSERT_TRUE(filled);
    EXPECT_GT(filled->width, floating->width + 200) << "the panel did not fill the window";

    // Escape in the page leaves the page's full screen, and the panel floats where it was.
    ASSERT_EQ(sandbox.runTool({"xdotool", "key", "--clearmodifiers", "Escape"}), 0);
    ASSERT_TRUE(streaming->waitFor("fs/inner=off"));
    EXPECT_TRUE(streaming->waitFor("fs/browse=off"));
    const auto left = panelOnScreen("panels2-fullscreen-left.png");
    ASSERT_TRUE(left);
    EXPECT_TRUE(near(left->x, floating->x) && near(left->width, floating->width))
        << left->x << "," << left->width << " was " << floating->x << "," << floating->width;
    // The player is drawn at its own small size again, in its own green.
    std::optional<Rect> player;
    EXPECT_TRUE(waitUntil(
        [&] {
            return (player = boxOnScreen("panels2-fullscreen-player.png", 27, 122, 58)).has_value();
        },
        10));
    if (player) {
        EXPECT_TRUE(near(player->width, 160) && near(player->height, 90));
    }
}

TEST_F(ProgramPanelsKeyboardFocusTest, SuiteFilesDraggedOntoAPanelReachTheSitePage) {
    DropScene scene;
    ASSERT_NO_FATAL_FAILURE(showDocumentsBesideADropSite(scene, "panels2-drop"));
    auto& dropSite = scene.site;
    const Rect& item = scene.item;
    const Rect& panel = scene.panel;
    ASSERT_NO_FATAL_FAILURE(dragAsAPageDrags(item.x + 20, item.y + item.height / 2,
                                             panel.x + panel.width / 2,
                                             panel.y + panel.height / 2));
    ASSERT_TRUE(dropSite->waitFor("drop=1")) << "no drop reached the site page";
    EXPECT_TRUE(waitUntil([&] { return documentArrived(*dropSite); }, kSiteTimeoutSeconds))
        << "no JSON file of the document arrived";
    screenshot("panels2-drop-after.png");
}

// After the user dragged a suite document and dropped it back on the suite page, the user drags
// the site's own element, which carries the document's drag text under the key the site knows,
// onto the site page: the site gets nothing, and never sees the drop.
TEST_F(ProgramPanelsKeyboardFocusTest, ASitesOwnDragOfASuiteKeyGetsNoDocument) {
    DropScene scene;
    ASSERT_NO_FATAL_FAILURE(showDocumentsBesideADropSite(scene, "panels2-own-drag"));
    auto& hostile = scene.site;
    const Rect& item = scene.item;
    const Rect& panel = scene.panel;
    // The document's drag ends on the suite page, below the list, clear of the panel.
    const double fromX = item.x + 20, fromY = item.y + item.height / 2;
    ASSERT_NO_FATAL_FAILURE(dragAsAPageDrags(fromX, fromY, fromX, item.maxY() + 150));

    const auto own = boxOnScreen("panels2-own-drag-site.png", 40, 170, 90, panel.y);
    ASSERT_TRUE(own) << "the site page shows no element of its own";
    ASSERT_NO_FATAL_FAILURE(dragAsAPageDrags(own->x + own->width / 2, own->y + own->height / 2,
                                             panel.x + panel.width / 2,
                                             panel.maxY() - panel.height / 4));
    ASSERT_TRUE(hostile->waitFor("dragstart"))
        << "the site's own drag never began; it said: " << said(*hostile);
    EXPECT_FALSE(waitUntil([&] { return documentArrived(*hostile); }, 8))
        << "the site got the suite document";
    EXPECT_EQ(hostile->count("drop=1"), 0);
    screenshot("panels2-own-drag-after.png");
}

// A site page that sends a hundred frames to mail addresses on its own starts no application,
// and the program's other window keeps its bridge answered as quickly as ever meanwhile.
TEST_F(ProgramPanelsKeyboardFocusTest, MailFramesOfASitePageReachNoApplicationAndStallNoWindow) {
    auto hostile = serve("panel-mail-frames.html");
    ASSERT_NO_FATAL_FAILURE(setSetting("vx.panel.ai.origin.Claude", hostile->origin()));
    const fs::path handed = sandbox.dataHome() / "handed-addresses.txt";
    ASSERT_TRUE(sandbox.recordHandedAddresses({"mailto", "tel"}, handed));
    // The other window's page is an app page of its own that times the bridge.
    fs::copy_file(sandbox.www() / "desktop" / "bridge-timing.html",
                  sandbox.www() / "sheets" / "index.html", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(sandbox.restoreWindowsOn({"doc/index.html", "sheets/index.html"}));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}}));
    // The other window times its bridge for ten seconds from now; the site page sends its frames
    // three seconds after its load.
    ASSERT_TRUE(hostile->waitFor("load=/new"));
    ASSERT_TRUE(records.put("timingGo", true));
    ASSERT_TRUE(hostile->waitFor("frames=100"))
        << "the site page never sent its frames; it said: " << said(*hostile);
    screenshot("panels2-mail-frames.png");

    const auto timing = records.waitFor("bridgeTiming", kPageTimeoutSeconds);
    ASSERT_TRUE(timing) << "the other window never finished timing its bridge";
    const double p99 = timing->value("p99", -1.0);
    std::cout << "other window's bridge while the site sent its frames: "
              << timing->value("count", 0) << " calls, p99 " << p99 << " ms, max "
              << timing->value("max", -1.0) << " ms" << std::endl;
    EXPECT_GT(timing->value("count", 0), 0);
    // Generous: a stalled main loop holds every call for seconds.
    EXPECT_LT(p99, 500);
    EXPECT_EQ(readWholeFile(handed).value_or(""), "") << "the site page started an application";
}

TEST_F(ProgramPanelsKeyboardFocusTest, ACheckOffersTheBrowserByABannerWhoseButtonsWork) {
    auto streaming = serve("panel-unsupported.html");
    ASSERT_NO_FATAL_FAILURE(setSetting("vx.panel.watch.origin.Netflix", streaming->origin()));
    const fs::path handed = sandbox.dataHome() / "handed-addresses.txt";
    ASSERT_TRUE(sandbox.recordHandedAddresses({"http", "https"}, handed));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "watch"}, {"site", 0}}));
    ASSERT_TRUE(streaming->waitFor("load=/browse"));
    // The last check of the load runs 5 s after it.
    const auto checked = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
    const auto panel = panelOnScreen("panels2-banner-panel.png");
    ASSERT_TRUE(panel);

    // The banner's button has the picker's colour, below the bar.
    const int belowBar = static_cast<int>(panel->y + 60);
    std::optional<Rect> button;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (button = boxOnScreen("panels2-banner.png", 107, 163, 255, belowBar))
                .has_value();
        },
        15))
        << "no banner";
    EXPECT_GT(button->y, panel->maxY() - 70);

    ASSERT_NO_FATAL_FAILURE(click(button->x + button->width / 2, button->y + button->height / 2));
    auto handedText = [&] { return readWholeFile(handed).value_or(""); };
    EXPECT_TRUE(waitUntil([&] { return handedText().ends_with('\n'); }, 20));
    EXPECT_EQ(handedText(), streaming->origin() + "/browse\n");
    // Its other buttons leave it; its close button, right of them, takes it away (after the
    // load's last check, which would show it again).
    ASSERT_TRUE(boxOnScreen("panels2-banner-after-tap.png", 107, 163, 255, belowBar));
    std::this_thread::sleep_until(checked);
    ASSERT_NO_FATAL_FAILURE(click(button->maxX() + 8 + 15, button->y + button->height / 2));
    EXPECT_TRUE(waitUntil(
        [&] { return !boxOnScreen("panels2-banner-closed.png", 107, 163, 255, belowBar); }, 10));
}

TEST_F(ProgramPanelsKeyboardFocusTest, ASiteSwitchedBackToShowsItsPageAtOnceWithNoNewRequest) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}}));
    ASSERT_TRUE(sites->waitFor("load=/new"));
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}, {"site", "chatgpt"}}));
    ASSERT_TRUE(sites->waitFor("load=/"));
    ASSERT_TRUE(waitUntil([&] { return sitePageShows("panels3-switch-first.png"); }, 20))
        << "the second site's page never showed";
    const auto requested = sites->pageRequests();

    // Back and forth between the two sites, each page as it was left.
    int step = 0;
    for (const char* site : {"claude", "chatgpt", "claude"}) {
        const std::string shot = "panels3-switch-" + std::to_string(++step) + "-" + site + ".png";
        ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", "ai"}, {"site", site}}));
        EXPECT_TRUE(waitUntil([&] { return sitePageShows(shot); }, 20))
            << "switched to " << site << ", the panel shows no page";
        EXPECT_EQ(sites->pageRequests(), requested) << site;
    }

    // The program quits normally with both sites' pages in the panel.
    const auto status = sandbox.stopWith(SIGTERM, kPageTimeoutSeconds);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// A panel of one kind whose first site, shown when none is remembered, is the loopback server.
struct ShownAgainCase {
    const char* kind;
    const char* site;
    // Where its page is loaded first.
    const char* start;
};

void PrintTo(const ShownAgainCase& shown, std::ostream* out) {
    *out << shown.kind;
}

class PanelShownAgainKeyboardFocusTest : public ProgramPanelsKeyboardFocusTest,
                                         public ::testing::WithParamInterface<ShownAgainCase> {};

TEST_P(PanelShownAgainKeyboardFocusTest, ShowsTheSamePageAtOnceWithNoNewRequest) {
    const ShownAgainCase& shown = GetParam();
    const std::string kind = shown.kind;
    ASSERT_NO_FATAL_FAILURE(
        setSetting("vx.panel." + kind + ".origin." + shown.site, sites->origin()));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", kind}}));
    ASSERT_TRUE(sites->waitFor(std::string("load=") + shown.start)) << "the site never loaded";
    ASSERT_TRUE(waitUntil([&] { return sitePageShows("panels3-" + kind + "-first.png"); }, 20))
        << "the site's page never showed";
    const auto requested = sites->pageRequests();

    for (int round = 1; round <= 2; ++round) {
        const std::string shot = "panels3-" + kind + "-" + std::to_string(round);
        ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", kind}, {"show", false}}));
        ASSERT_TRUE(waitUntil([&] { return !panelOnScreen(shot + "-hidden.png"); }, 10));
        ASSERT_NO_FATAL_FAILURE(panelAct({{"kind", kind}}));
        EXPECT_TRUE(waitUntil([&] { return sitePageShows(shot + "-shown.png"); }, 20))
            << "shown again, round " << round << ", the panel shows no page";
        EXPECT_EQ(sites->pageRequests(), requested) << "round " << round;
    }
    EXPECT_EQ(sites->count(std::string("load=") + shown.start), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PanelShownAgainKeyboardFocusTest,
                         ::testing::Values(ShownAgainCase{"ai", "Claude", "/new"},
                                           ShownAgainCase{"social", "WhatsApp", "/"},
                                           ShownAgainCase{"watch", "Netflix", "/browse"},
                                           ShownAgainCase{"mail", "Gmail", "/mail/"}),
                         [](const ::testing::TestParamInfo<ShownAgainCase>& info) {
                             return std::string(info.param.kind);
                         });

}  // namespace
}  // namespace vx::e2e
