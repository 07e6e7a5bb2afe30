/*
 * Exercises PlayerWindow directly over the fixture's fakes. Each test builds a window from
 * context() and drives it through its methods or through the event callbacks on the fake surface.
 * It then checks the surface, the settings, the events written and the addresses the platform
 * opened. Per-kind settings keys hold the chosen site, the zoom for each site and the saved frame
 * as text. A window reads them when it is built, so tests set them first. The tests cover site
 * choice, zoom, fill, saved and first placement, hiding, handing pages to a browser, navigation
 * and response decisions, downloads, page full screen and the site switcher.
 */
#include <gtest/gtest.h>

#include <regex>

#include "PlayerFixture.h"
#include "player/PlayerGeometry.h"

namespace vx::test {
namespace {

using PlayerWindowTest = PlayerFixture;

// Every pass builds a new window over the same settings. The stored site is clamped into the list:
// null, −4, the text "2" and 1.5 give 0, 2 stays 2, and 99 becomes the last index, 3. A view is
// made for the site shown.
TEST_F(PlayerWindowTest, NewWindowShowsItsRememberedSiteClampedIntoTheList) {
    struct Case {
        Json stored;
        int current;
    };
    for (const Case& c :
         {Case{Json(), 0}, Case{2, 2}, Case{-4, 0}, Case{99, 3}, Case{"2", 0}, Case{1.5, 0}}) {
        settings().set("vx.player.watch.site", c.stored);
        PlayerWindow window(PlayerKind::watch, context());
        EXPECT_EQ(window.current(), c.current) << c.stored;
        EXPECT_EQ(surfaceOf(window).shown, c.current) << c.stored;
        EXPECT_TRUE(surfaceOf(window).hasSiteView(c.current));
    }
}

// Every window shows site 0 because the site key is removed first, so its zoom key is the one
// read. A stored zoom between 0.5 and 2.8 is applied; 0.4, 3.5 and text give 1. A step of ±0.1 is
// rounded and clamped to 0.5..2.5: 2.8 + 0.1 → 2.5, 0.7 + 0.1 → 0.8. A step of 0 resets to 1. Only
// this site's key is written.
TEST_F(PlayerWindowTest, ZoomStepsRoundClampAndStorePerSite) {
    struct Case {
        Json stored;
        int step;
        double applied;  // when the view was made
        double after;
    };
    const Case cases[] = {
        {2.5, +1, 2.5, 2.5}, {0.5, -1, 0.5, 0.5},  {2.8, +1, 2.8, 2.5},
        {0.7, +1, 0.7, 0.8}, {Json(), +1, 1, 1.1}, {3.5, -1, 1, 0.9},
        {"2", 0, 1, 1},      {0.4, +1, 1, 1.1},    {1.3, 0, 1.3, 1},
    };
    for (const Case& c : cases) {
        settings().set("vx.player.watch.zoom.Netflix", c.stored);
        settings().remove("vx.player.watch.site");
        PlayerWindow window(PlayerKind::watch, context());
        auto& surface = surfaceOf(window);
        EXPECT_DOUBLE_EQ(surface.views.at(0).zoom, c.applied) << c.stored;
        surface.events.zoomStep(c.step);
        const Json stored = settings().get("vx.player.watch.zoom.Netflix");
        EXPECT_EQ(stored, Json(c.after)) << c.stored;
        EXPECT_DOUBLE_EQ(surface.views.at(0).zoom, c.after) << c.stored;
    }
    EXPECT_TRUE(settings().get("vx.player.watch.zoom.YouTube").is_null());
}

// Site 3 loads its home page and then the search address. Site 2 cannot search, so it loads only
// its home page. Empty text on a site that is already loaded adds no load. The last site chosen is
// stored and shown.
TEST_F(PlayerWindowTest, ShowSiteSearchesOnlyWhereTheSiteSearches) {
    PlayerWindow window(PlayerKind::watch, context());
    auto& surface = surfaceOf(window);
    window.showSite(3, std::string("Tom & Jerry"));
    EXPECT_EQ(surface.views.at(3).loads,
              (std::vector<std::string>{
                  "https://www.youtube.com/",
                  "https://www.youtube.com/results?search_query=Tom%20%26%20Jerry"}));
    window.showSite(2, std::string("news"));
    EXPECT_EQ(surface.views.at(2).loads, (std::vector<std::string>{"https://www.hotstar.com/in"}));
    window.showSite(3, std::string(""));
    EXPECT_EQ(surface.views.at(3).loads.size(), 2u);
    EXPECT_EQ(settings().get("vx.player.watch.site"), Json(3));
    EXPECT_EQ(surface.shown, 3);
}

// The frame from before the first fill is kept. A second fill with a new host frame does not move
// an already filled window, and unfilling twice returns to that same frame. Tapping fill toggles
// it; with the host off every screen the fill goes to the visible frame.
TEST_F(PlayerWindowTest, FillGoesToTheHostAndBackToTheFrameBeforeTheFirstFill) {
    PlayerWindow window(PlayerKind::watch, context());
    auto& surface = surfaceOf(window);
    const Rect before = surface.frame();
    window.setHostFrame(Rect{100, 100, 1000, 700});
    window.setFill(true);
    EXPECT_EQ(surface.frame(), (Rect{100, 100, 1000, 700}));
    window.setHostFrame(Rect{200, 200, 900, 600});
    window.setFill(true);
    EXPECT_EQ(surface.frame(), (Rect{100, 100, 1000, 700}));
    window.setFill(false);
    EXPECT_EQ(surface.frame(), before);
    window.setFill(false);
    EXPECT_EQ(surface.frame(), before);

    window.setHostFrame(Rect{5000, 5000, 800, 600});
    surface.events.fillTapped();
    EXPECT_EQ(surface.frame(), kVisibleFrame);
    surface.events.fillTapped();
    EXPECT_EQ(surface.frame(), before);
}

class NoScreenWindowTest : public PlayerFixture {
protected:
    NoScreenWindowTest() : PlayerFixture(std::nullopt) {}
};

// With no screen, the window starts on the initial frame for kNoScreenArea and refuses to fill.
// frameSets shows that the frame was not even set again.
TEST_F(NoScreenWindowTest, FillDoesNothingWithoutAScreen) {
    PlayerWindow window(PlayerKind::social, context());
    EXPECT_EQ(surfaceOf(window).frame(), initialPlayerFrame(PlayerKind::social, kNoScreenArea));
    const int sets = surfaceOf(window).frameSets;
    window.setFill(true);
    EXPECT_FALSE(window.isFilled());
    EXPECT_EQ(surfaceOf(window).frameSets, sets);
}

// A readable saved frame is applied at once and marks the window as placed, so a later first
// placement leaves it alone.
TEST_F(PlayerWindowTest, SavedFrameIsRestoredAndStopsTheFirstPlacement) {
    settings().set("NSWindow Frame vx.player.social.v2", "300 200 640 480");
    PlayerWindow window(PlayerKind::social, context());
    EXPECT_EQ(surfaceOf(window).frame(), (Rect{300, 200, 640, 480}));
    window.placeFirstTime(Rect{100, 100, 1000, 700});
    EXPECT_EQ(surfaceOf(window).frame(), (Rect{300, 200, 640, 480}));
}

// The saved frame is clamped onto the only screen: 1440 − 640 = 800 and 900 − 480 = 420.
TEST_F(PlayerWindowTest, SavedFrameOffEveryScreenComesBackOntoOne) {
    settings().set("NSWindow Frame vx.player.watch.v2", "9000 9000 640 480");
    PlayerWindow window(PlayerKind::watch, context());
    EXPECT_EQ(surfaceOf(window).frame(), (Rect{800, 420, 640, 480}));
}

// Text that does not read as a frame leaves the initial frame, yet still blocks the first
// placement.
TEST_F(PlayerWindowTest, DamagedSavedFrameKeepsTheInitialFrameButCountsAsPlaced) {
    settings().set("NSWindow Frame vx.player.watch.v2", "wide");
    PlayerWindow window(PlayerKind::watch, context());
    EXPECT_EQ(surfaceOf(window).frame(), (Rect{40, 85, 760, 479.5}));
    window.placeFirstTime(Rect{100, 100, 1000, 700});
    EXPECT_EQ(surfaceOf(window).frame(), (Rect{40, 85, 760, 479.5}));
}

// Only the first call places the window, 24 inside the host; any later call keeps that frame.
TEST_F(PlayerWindowTest, FirstPlacementHappensOnce) {
    PlayerWindow window(PlayerKind::watch, context());
    window.placeFirstTime(Rect{100, 100, 1000, 700});
    EXPECT_EQ(surfaceOf(window).frame(), (Rect{124, 124, 760, 479.5}));
    window.placeFirstTime(Rect{0, 0, 400, 300});
    EXPECT_EQ(surfaceOf(window).frame(), (Rect{124, 124, 760, 479.5}));
}

// A close request hides the window, reports hidden and saves the frame as text. A size change
// saves it again without another event.
TEST_F(PlayerWindowTest, HidingSavesTheFrameAndReports) {
    PlayerWindow window(PlayerKind::social, context());
    auto& surface = surfaceOf(window);
    surface.present();
    surface.setFrame(Rect{10, 20, 700, 500});
    surface.events.closeRequested();
    EXPECT_FALSE(surface.isVisible());
    EXPECT_EQ(takeEvents(), (std::vector<Json>{{{"event", "hidden"}, {"kind", "social"}}}));
    EXPECT_EQ(settings().get("NSWindow Frame vx.player.social.v2"), Json("10 20 700 500"));
    surface.setFrame(Rect{30, 40, 700, 500});
    surface.events.sizeChanged();
    EXPECT_EQ(settings().get("NSWindow Frame vx.player.social.v2"), Json("30 40 700 500"));
}

// With an empty page address the home address is reported. The browser event comes before the
// hidden event, and the window is hidden. Opening in the web browser goes through the platform and
// writes no event.
TEST_F(PlayerWindowTest, OpenInBrowserReportsThePageOrTheHomeAddressThenHides) {
    PlayerWindow window(PlayerKind::watch, context());
    auto& surface = surfaceOf(window);
    surface.present();
    surface.views.at(0).url = "";
    surface.events.openInOfficeBrowser();
    EXPECT_EQ(takeEvents(),
              (std::vector<Json>{{{"event", "browser"}, {"url", "https://www.netflix.com/browse"}},
                                 {{"event", "hidden"}, {"kind", "watch"}}}));
    EXPECT_FALSE(surface.isVisible());

    surface.views.at(0).url = "https://www.netflix.com/title/1";
    surface.events.openInWebBrowser();
    EXPECT_EQ(platform.openedURIs(), (std::vector<std::string>{"https://www.netflix.com/title/1"}));
    EXPECT_TRUE(takeEvents().empty());
}

// http and https in any case, about, data and blob pages load in the view. mailto and tel are
// cancelled and handed to the desktop. Every other scheme, and an empty address, is only
// cancelled.
TEST_F(PlayerWindowTest, NavigationsOutsideTheWebGoToTheDesktopOnlyForMailAndTelephone) {
    PlayerWindow window(PlayerKind::social, context());
    auto& events = surfaceOf(window).events;
    struct Case {
        const char* url;
        SiteNavigation decision;
        bool opened;
    };
    for (const Case& c : {Case{"https://a.example/", SiteNavigation::allow, false},
                          Case{"HTTP://a.example/", SiteNavigation::allow, false},
                          Case{"about:blank", SiteNavigation::allow, false},
                          Case{"data:text/plain,x", SiteNavigation::allow, false},
                          Case{"blob:https://a.example/1", SiteNavigation::allow, false},
                          Case{"mailto:a@b.example", SiteNavigation::cancel, true},
                          Case{"tel:+100", SiteNavigation::cancel, true},
                          Case{"file:///etc/passwd", SiteNavigation::cancel, false},
                          Case{"itms-apps://x", SiteNavigation::cancel, false},
                          Case{"", SiteNavigation::cancel, false}}) {
        const auto before = platform.openedURIs().size();
        EXPECT_EQ(events.decideNavigation(c.url), c.decision) << c.url;
        EXPECT_EQ(platform.openedURIs().size() - before, c.opened ? 1u : 0u) << c.url;
    }
}

// A response that cannot be shown, or whose disposition starts with attachment in any case,
// becomes a download; inline or no disposition loads normally.
TEST_F(PlayerWindowTest, ResponsesBecomeDownloadsWhenNotShownOrAttachments) {
    PlayerWindow window(PlayerKind::watch, context());
    auto& events = surfaceOf(window).events;
    EXPECT_EQ(events.decideResponse(false, ""), SiteNavigation::download);
    EXPECT_EQ(events.decideResponse(true, "Attachment; filename=a.pdf"), SiteNavigation::download);
    EXPECT_EQ(events.decideResponse(true, "attachment"), SiteNavigation::download);
    EXPECT_EQ(events.decideResponse(true, "inline; filename=a.pdf"), SiteNavigation::allow);
    EXPECT_EQ(events.decideResponse(true, ""), SiteNavigation::allow);
}

// Each download gets a folder of its own under the fixture folder. Its name is vx-player- followed
// by a version-4 UUID in capital hex, so the same file name twice still gives two folders, eight
// in all. The name is cut to one component: / becomes _, while empty, . and .. become download,
// and ... is kept.
TEST_F(PlayerWindowTest, DownloadsGoIntoFoldersOfTheirOwnWithOneComponentNames) {
    PlayerWindow window(PlayerKind::watch, context());
    auto& events = surfaceOf(window).events;
    const std::regex folderName(
        "vx-player-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    struct Case {
        const char* suggested;
        const char* name;
    };
    std::set<std::filesystem::path> folders;
    std::uint64_t id = 1;
    for (const Case& c : {Case{"report.pdf", "report.pdf"}, Case{"report.pdf", "report.pdf"},
                          Case{"", "download"}, Case{".", "download"}, Case{"..", "download"},
                          Case{"../../x", ".._.._x"}, Case{"a/b", "a_b"}, Case{"...", "..."}}) {
        const auto path = events.downloadDestination(id++, c.suggested);
        ASSERT_TRUE(path);
        const std::filesystem::path destination(*path);
        EXPECT_EQ(destination.filename(), c.name) << c.suggested;
        EXPECT_EQ(destination.parent_path().parent_path(), folder.path());
        EXPECT_TRUE(std::regex_match(destination.parent_path().filename().string(), folderName));
        EXPECT_TRUE(std::filesystem::is_directory(destination.parent_path()));
        folders.insert(destination.parent_path());
    }
    EXPECT_EQ(folders.size(), 8u);
}

// Download 7 reports site 0, the site picked after it started, and is reported only once. Download
// 8 failed, so the finish that follows the failure reports nothing.
TEST_F(PlayerWindowTest, AFinishedDownloadReportsTheSiteShownNowAndAFailedOneNothing) {
    PlayerWindow window(PlayerKind::watch, context());
    auto& events = surfaceOf(window).events;
    window.showSite(3, std::nullopt);
    const auto path = events.downloadDestination(7, "clip.mp4");
    const auto failed = events.downloadDestination(8, "other.mp4");
    events.sitePicked(0);
    events.downloadFinished(7);
    events.downloadFailed(8);
    // The engine tells "finished" after "failed" too.
    events.downloadFinished(8);
    events.downloadFinished(7);
    EXPECT_EQ(
        takeEvents(),
        (std::vector<Json>{
            {{"event", "download"}, {"path", *path}, {"name", "clip.mp4"}, {"site", "Netflix"}}}));
    (void)failed;
}

// Only the main frame can fill the window. An object whose on is boolean true fills it; any other
// body seen from the main frame afterwards, including the text "true", 1, false, an empty object
// or a bare true, ends the fill.
TEST_F(PlayerWindowTest, PageFullScreenFromTheMainFrameOnlyAndOnlyWithTrue) {
    PlayerWindow window(PlayerKind::watch, context());
    auto& events = surfaceOf(window).events;
    events.pageFullscreen({{"on", true}}, false);
    EXPECT_FALSE(window.isFilled());
    events.pageFullscreen({{"on", true}}, true);
    EXPECT_TRUE(window.isFilled());
    events.pageFullscreen({{"on", "true"}}, true);
    EXPECT_FALSE(window.isFilled());
    for (const Json& body : {Json(true), Json::object(), Json{{"on", 1}}, Json{{"on", false}}}) {
        events.pageFullscreen({{"on", true}}, true);
        events.pageFullscreen(body, true);
        EXPECT_FALSE(window.isFilled()) << body;
    }
}

// Index 9 is outside the list and is ignored. Going back to site 0 keeps its view with its single
// load, and views exist only for the two sites shown, 0 and 2.
TEST_F(PlayerWindowTest, SwitcherShowsThePickedSiteWithItsPageKept) {
    PlayerWindow window(PlayerKind::social, context());
    auto& surface = surfaceOf(window);
    EXPECT_EQ(surface.title, "Social");
    EXPECT_EQ(surface.siteNames, (std::vector<std::string>{"WhatsApp", "Instagram", "Facebook"}));
    surface.events.sitePicked(2);
    surface.events.sitePicked(0);
    surface.events.sitePicked(9);
    EXPECT_EQ(surface.shown, 0);
    EXPECT_EQ(surface.views.at(0).loads.size(), 1u);
    EXPECT_EQ(surface.views.size(), 2u);
}

}  // namespace
}  // namespace vx::test
