/*
 * Unit tests for FloatingPanel, built on PanelFixture, which supplies the shared controller_,
 * platform_, settings_, layer_ and browser_ fakes. Each test makes a panel either through the
 * fixture's request() or directly with parts(), then drives it through its view's delegate (drags,
 * resizes, buttons, the site picker) or its own methods. The tests check the frame, the fake view
 * and page, and the values written to settings_ under the panel's frame, site and zoom keys. A new
 * panel reads these keys when it is built, so several tests write a key first and then construct a
 * fresh panel for each case.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PanelFixture.h"

namespace vx::test {
namespace {

class FloatingPanelTest : public PanelFixture {
protected:
    // Shows a panel through the fixture's request path by passing only the kind's raw value, then
    // returns the panel the fixture holds for that kind.
    std::shared_ptr<FloatingPanel> shown(PanelKind kind) {
        request({{"kind", std::string(rawValue(kind))}});
        return panel(kind);
    }
    // Returns the frame saved in settings under the kind's frame key; the tests treat null as
    // meaning nothing was saved.
    Json storedFrame(PanelKind kind) { return settings_.get(FloatingPanel::frameKey(kind)); }
};

TEST_F(FloatingPanelTest, BarButtonsPerKind) {
    struct Case {
        PanelKind kind;
        std::vector<std::string> buttons;
        std::vector<std::string> labels;
    };
    // Order matters: the vectors below are compared whole, so a reordered bar fails even if the
    // same buttons are present.
    const Case cases[] = {
        {PanelKind::watch,
         {"fill", "openInDefaultBrowser", "openInBrowser", "close"},
         {"Fill the window", "Open in your browser", "Open in the browser", "Close"}},
        {PanelKind::ai,
         {"zoomOut", "zoomIn", "openInBrowser", "close"},
         {"Smaller text", "Larger text", "Open in the browser", "Close"}},
    };
    for (const auto& c : cases) {
        const auto configuration =
            FloatingPanel::viewConfiguration(c.kind, PanelSite::sites(c.kind, settings_));
        std::vector<std::string> buttons, labels;
        for (const auto& button : configuration.buttons) {
            buttons.push_back(button.name);
            labels.push_back(button.label);
            // Every bar icon must be a symbolic icon; the name is streamed so a failure shows
            // which one.
            EXPECT_TRUE(button.iconName.ends_with("-symbolic")) << button.iconName;
        }
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(labels, c.labels);
    }
    // With an empty site list the watch panel still maps a bar double-click to fill, while a mail
    // panel gets an empty name and so no double-click action.
    EXPECT_EQ(FloatingPanel::viewConfiguration(PanelKind::watch, {}).barDoubleClickButton, "fill");
    EXPECT_EQ(FloatingPanel::viewConfiguration(PanelKind::mail, {}).barDoubleClickButton, "");
}

TEST_F(FloatingPanelTest, TheRememberedSiteIsReadClamped) {
    struct Case {
        Json stored;
        int site;
    };
    // Non-numbers (null, string, bool, array) and negatives give site 0. Numbers are truncated, so
    // 2.7 gives 2, and clamped to the highest index, so 9 gives 2 for the social panel.
    const Case cases[] = {{nullptr, 0}, {1, 1},   {2.7, 2},  {9, 2},
                          {-4, 0},      {"2", 0}, {true, 0}, {Json::array({2}), 0}};
    for (const auto& c : cases) {
        settings_.set(FloatingPanel::siteKey(PanelKind::social), c.stored);
        // A fresh panel for each case, because the stored site is read only when the panel is
        // constructed.
        FloatingPanel social(PanelKind::social, controller_, platform_, settings_, parts());
        EXPECT_EQ(social.current(), c.site) << c.stored.dump();
        EXPECT_EQ(viewOf(social).selectedSite(), c.site);
        // No page is made before the panel shows.
        EXPECT_EQ(viewOf(social).page(), nullptr);
    }
}

TEST_F(FloatingPanelTest, FirstShowPlacesTheKindsDefaultAndLaterShowsKeepTheFrame) {
    auto ai = shown(PanelKind::ai);
    // The AI panel's default placement on first show.
    EXPECT_EQ(ai->frame(), (Rect{756, 70, 420, 640}));
    viewOf(*ai).delegate().dragBegan();
    viewOf(*ai).delegate().dragMoved(-100, 0);
    viewOf(*ai).delegate().dragEnded(false);
    ai->hide();
    ai->show(std::nullopt, std::nullopt);
    // The drag of -100 in x moved the frame from 756 to 656, and hiding and showing again keeps
    // that frame instead of placing the default.
    EXPECT_EQ(ai->frame(), (Rect{656, 70, 420, 640}));
}

TEST_F(FloatingPanelTest, ARememberedFrameIsPlacedIntoTheLayerOrIgnoredWhenDamaged) {
    struct Case {
        Json stored;
        Rect frame;
    };
    // The mail panel's default frame, used whenever the stored value cannot be parsed or is too
    // small.
    const Rect mailDefault{150, 60, 900, 680};
    // Frames are stored as the string "{{x, y}, {w, h}}". A width of 299 is rejected because 300
    // is the smallest width the resize test below reaches. A missing height, NaN, the array form
    // and a bare number all fall back to the default.
    const Case cases[] = {
        {"{{100, 50}, {500, 400}}", {100, 50, 500, 400}},
        // Partly outside: pulled in.
        {"{{1000, 600}, {500, 400}}", {700, 400, 500, 400}},
        {"{{100, 50}, {299, 400}}", mailDefault},
        {"{{100, 50}, {500}}", mailDefault},
        {"{{nan, 50}, {500, 400}}", mailDefault},
        {Json::array({100, 50, 500, 400}), mailDefault},
        {42, mailDefault},
    };
    for (const auto& c : cases) {
        settings_.set(FloatingPanel::frameKey(PanelKind::mail), c.stored);
        // As with the site, the frame key is read by a freshly built panel and applied on its
        // first show.
        FloatingPanel mail(PanelKind::mail, controller_, platform_, settings_, parts());
        mail.show(std::nullopt, std::nullopt);
        EXPECT_EQ(mail.frame(), c.frame) << c.stored.dump();
    }
}

TEST_F(FloatingPanelTest, ADragSavesItsFrameWhenItEndsButNotWhenCancelled) {
    auto ai = shown(PanelKind::ai);
    auto& hands = viewOf(*ai).delegate();
    hands.dragBegan();
    hands.dragMoved(-5000, -5000);
    // The drag of -5000 on both axes stops at x -340, which leaves 80 of the 420 width inside, and
    // at y 0.
    EXPECT_EQ(ai->frame(), (Rect{-340, 0, 420, 640}));
    // Passing true ends the drag as cancelled; the frame has moved, but nothing is written to
    // settings.
    hands.dragEnded(true);
    EXPECT_TRUE(storedFrame(PanelKind::ai).is_null());

    hands.dragBegan();
    hands.dragMoved(0, 5000);
    hands.dragEnded(false);
    // A completed drag writes the frame in the same string form the loader parses; y stops at 760
    // after the move of 5000.
    EXPECT_EQ(storedFrame(PanelKind::ai), "{{-340, 760}, {420, 640}}");
    // A move without a beginning does nothing.
    hands.dragMoved(100, 100);
    // The frame keeps the value from the last completed drag.
    EXPECT_EQ(ai->frame(), (Rect{-340, 760, 420, 640}));
}

TEST_F(FloatingPanelTest, AResizeSavesItsFrameAlsoWhenCancelled) {
    auto ai = shown(PanelKind::ai);  // (756, 70, 420, 640)
    auto& hands = viewOf(*ai).delegate();
    hands.resizeBegan(PanelGeometry::topLeft);
    hands.resizeMoved(PanelGeometry::topLeft, 500, 500);
    // Dragging the top-left grip by (500, 500) keeps the right edge at 1176 and the bottom at 710.
    // The width 420-500 is clamped to 300, so x becomes 876, and the height 640-500 is clamped to
    // 240, so y becomes 470.
    EXPECT_EQ(ai->frame(), (Rect{876, 470, 300, 240}));
    // Unlike a drag, a cancelled resize still saves its frame.
    hands.resizeEnded(PanelGeometry::topLeft, true);
    EXPECT_EQ(storedFrame(PanelKind::ai), "{{876, 470}, {300, 240}}");

    hands.resizeBegan(PanelGeometry::bottom);
    hands.resizeMoved(PanelGeometry::bottom, 0, 5000);
    hands.resizeEnded(PanelGeometry::bottom, false);
    // The bottom grip only grows the height, from 240 to 330, so the bottom edge reaches 800 while
    // x, y and the width stay put.
    EXPECT_EQ(ai->frame(), (Rect{876, 470, 300, 330}));

    // A grip the panel does not have is ignored.
    settings_.remove(FloatingPanel::frameKey(PanelKind::ai));
    // The stored frame is removed first, so the null check below shows that grip 9 neither moved
    // nor saved anything.
    hands.resizeBegan(9);
    hands.resizeMoved(9, 10, 10);
    hands.resizeEnded(9, false);
    EXPECT_TRUE(storedFrame(PanelKind::ai).is_null());
}

TEST_F(FloatingPanelTest, FillingCoversTheLayerAnimatedAndIsNeverSaved) {
    auto watch = shown(PanelKind::watch);
    auto& view = viewOf(*watch);
    // Tapping fill animates the frame to the layer's bounds over kFillSeconds and swaps the
    // button's icon to the unfill icon.
    view.delegate().buttonTapped(FloatingPanel::kFillButton);
    EXPECT_TRUE(watch->isFull());
    EXPECT_TRUE(view.filling());
    EXPECT_EQ(view.frameChanges().back().frame, layer_.bounds());
    EXPECT_EQ(view.frameChanges().back().seconds, PanelGeometry::kFillSeconds);
    EXPECT_EQ(view.icon(FloatingPanel::kFillButton), FloatingPanel::kUnfillIcon);

    // No drag or resize while filling.
    view.delegate().dragBegan();
    view.delegate().dragMoved(50, 50);
    view.delegate().dragEnded(false);
    view.delegate().resizeBegan(PanelGeometry::right);
    view.delegate().resizeMoved(PanelGeometry::right, -50, 0);
    view.delegate().resizeEnded(PanelGeometry::right, false);
    // All six delegate calls were ignored: the frame still equals the layer bounds and no frame
    // was saved, so a filled frame never reaches settings.
    EXPECT_EQ(watch->frame(), layer_.bounds());
    EXPECT_TRUE(storedFrame(PanelKind::watch).is_null());

    view.delegate().buttonTapped(FloatingPanel::kFillButton);
    EXPECT_FALSE(watch->isFull());
    // Unfilling returns the watch panel to the floating frame it had before it filled.
    EXPECT_EQ(watch->frame(), (Rect{24, 315, 720, 445}));
    EXPECT_EQ(view.icon(FloatingPanel::kFillButton), FloatingPanel::kFillIcon);
}

TEST_F(FloatingPanelTest, FillingNeedsALayerAndAChange) {
    FloatingPanel watch(PanelKind::watch, controller_, platform_, settings_, parts());
    // Filling before the panel is shown has no layer to cover, so it is ignored.
    watch.setFull(true);
    EXPECT_FALSE(watch.isFull());
    watch.show(std::nullopt, std::nullopt);
    watch.setFull(false);
    // The show records the only frame change; setFull(false) on a panel that is not full adds
    // none.
    EXPECT_TRUE(viewOf(watch).frameChanges().size() == 1u);
}

TEST_F(FloatingPanelTest, HidingAFilledPanelRestoresTheFloatingFrameFirst) {
    // A request may both show the mail panel and fill it.
    request({{"kind", "mail"}, {"full", true}});
    auto mail = panel(PanelKind::mail);
    EXPECT_TRUE(mail->isFull());
    EXPECT_EQ(viewOf(*mail).icon(FloatingPanel::kFillButton), FloatingPanel::kUnfillIcon);
    // Hiding through a request with show set to false first leaves the filled state, so the mail
    // default frame is what remains afterwards.
    request({{"kind", "mail"}, {"show", false}});
    EXPECT_FALSE(mail->isShown());
    EXPECT_FALSE(mail->isFull());
    EXPECT_EQ(mail->frame(), (Rect{150, 60, 900, 680}));
    request({{"kind", "mail"}});
    EXPECT_TRUE(mail->isShown());
    // Showing again after hiding does not bring back the earlier fill.
    EXPECT_FALSE(mail->isFull());
    EXPECT_FALSE(viewOf(*mail).filling());
}

TEST_F(FloatingPanelTest, PageFullScreenFillsAndLeavesAsBefore) {
    auto watch = shown(PanelKind::watch);
    // Floating before: the page's full screen fills, its end floats again.
    watch->pageFullscreenChanged(true);
    EXPECT_TRUE(watch->isFull());
    EXPECT_EQ(viewOf(*watch).icon(FloatingPanel::kFillButton), FloatingPanel::kUnfillIcon);
    // A second start message while already in page full screen changes nothing, and the single end
    // message still unfills.
    watch->pageFullscreenChanged(true);
    watch->pageFullscreenChanged(false);
    EXPECT_FALSE(watch->isFull());

    // Filling before: it keeps filling.
    watch->setFull(true);
    // Because the panel was already full when the page entered full screen, the page's exit leaves
    // it full.
    watch->pageFullscreenChanged(true);
    watch->pageFullscreenChanged(false);
    EXPECT_TRUE(watch->isFull());
}

TEST_F(FloatingPanelTest, HidingOrSwitchingSitesEndsThePagesFullScreen) {
    auto watch = shown(PanelKind::watch);
    auto& first = pageOf(*watch);
    watch->pageFullscreenChanged(true);
    watch->hide();
    // Hiding during page full screen runs the exit script on the page, then clears both the page
    // full-screen and fill states.
    EXPECT_EQ(first.scriptSources().back(), FloatingPanel::kExitPageFullscreenScript);
    EXPECT_FALSE(watch->isPageFull());
    EXPECT_FALSE(watch->isFull());
    // The page's own later message changes nothing.
    watch->pageFullscreenChanged(false);
    EXPECT_FALSE(watch->isFull());

    watch->show(std::nullopt, std::nullopt);
    watch->pageFullscreenChanged(true);
    watch->select(2);
    // Switching sites during page full screen runs the exit script on the first page a second
    // time, without hiding the panel.
    EXPECT_EQ(first.scriptSources().size(), 2u);
    EXPECT_FALSE(watch->isPageFull());
    EXPECT_FALSE(watch->isFull());
    EXPECT_TRUE(watch->isShown());
}

// Pages are kept per site: switching back to site 0 reuses its page, which has loaded only once,
// and each pick is stored under the site key.
TEST_F(FloatingPanelTest, EachSiteKeepsItsPageAcrossSwitches) {
    auto ai = shown(PanelKind::ai);
    auto& claude = pageOf(*ai);
    ai->select(1);
    auto& chatgpt = pageOf(*ai);
    EXPECT_NE(&claude, &chatgpt);
    ai->select(0);
    EXPECT_EQ(&pageOf(*ai), &claude);
    EXPECT_EQ(claude.loads().size(), 1u);
    // The second site's page loads that site's address from list() on first selection.
    EXPECT_EQ(chatgpt.loads().at(0).url, ai->list()[1].url);
    EXPECT_EQ(settings_.get(FloatingPanel::siteKey(PanelKind::ai)), 0);
    viewOf(*ai).delegate().picked(2);
    EXPECT_EQ(ai->current(), 2);
    EXPECT_EQ(settings_.get(FloatingPanel::siteKey(PanelKind::ai)), 2);
    // An index the picker cannot have changes nothing.
    viewOf(*ai).delegate().picked(3);
    EXPECT_EQ(ai->current(), 2);
}

TEST_F(FloatingPanelTest, ZoomStepsByTenthsWithinBoundsAndIsStoredPerSite) {
    struct Case {
        Json stored;
        std::string_view button;
        int presses;
        double zoom;
    };
    // Zoom steps by 0.1 within 0.6 to 2.5. A stored 2.8 or 0.55 counts as valid and is clamped to
    // the bound on the next press. Values such as 4, 0.2 or the string "1.5" are invalid, so the
    // press steps from 1.0, for example 4 zoomed out gives 0.9. Reset always writes 1.0.
    const Case cases[] = {
        {1.0, FloatingPanel::kZoomInButton, 2, 1.2},
        {2.5, FloatingPanel::kZoomInButton, 1, 2.5},
        {0.6, FloatingPanel::kZoomOutButton, 1, 0.6},
        // Valid when read, then brought within the bounds.
        {2.8, FloatingPanel::kZoomInButton, 1, 2.5},
        {0.55, FloatingPanel::kZoomOutButton, 1, 0.6},
        // Not a valid zoom: steps from 1.
        {4, FloatingPanel::kZoomOutButton, 1, 0.9},
        {0.2, FloatingPanel::kZoomInButton, 1, 1.1},
        {"1.5", FloatingPanel::kZoomInButton, 1, 1.1},
        {nullptr, FloatingPanel::kZoomResetButton, 1, 1.0},
        {1.7, FloatingPanel::kZoomResetButton, 1, 1.0},
    };
    for (const auto& c : cases) {
        FloatingPanel mail(PanelKind::mail, controller_, platform_, settings_, parts());
        // The zoom key joins the panel kind and the name of the site at the given index.
        const auto key = mail.zoomKey(0);
        EXPECT_EQ(key, "vx.panel.mail.zoom.Gmail");
        settings_.set(key, c.stored);
        for (int i = 0; i < c.presses; ++i) viewOf(mail).delegate().buttonTapped(c.button);
        // Every press writes a number, so the stored value is checked as a number before it is
        // read as a double.
        ASSERT_TRUE(settings_.get(key).is_number()) << c.stored.dump();
        EXPECT_DOUBLE_EQ(settings_.get(key).get<double>(), c.zoom)
            << c.stored.dump() << " " << c.button;
    }
}

TEST_F(FloatingPanelTest, APageStartsAtItsSitesZoomAndFollowsIt) {
    settings_.set("vx.panel.ai.zoom.ChatGPT", 1.3);
    // The value 7 is not a valid zoom, so the first site's page starts at 1.0 below.
    settings_.set("vx.panel.ai.zoom.Claude", 7);
    auto ai = shown(PanelKind::ai);
    EXPECT_DOUBLE_EQ(pageOf(*ai).zoom(), 1.0);
    ai->select(1);
    auto& chatgpt = pageOf(*ai);
    // The second site's page starts at its stored 1.3, and zoomIn moves both the page and the
    // stored value to 1.4.
    EXPECT_DOUBLE_EQ(chatgpt.zoom(), 1.3);
    ai->zoomIn();
    EXPECT_DOUBLE_EQ(chatgpt.zoom(), 1.4);
    // Another site's zoom stays its own.
    EXPECT_EQ(settings_.get("vx.panel.ai.zoom.Claude"), 7);
    // A NaN zoom is ignored and the page keeps 1.4.
    ai->setZoom(std::nan(""));
    EXPECT_DOUBLE_EQ(chatgpt.zoom(), 1.4);
}

TEST_F(FloatingPanelTest, ZoomKeysOnAllButWatchPanels) {
    const auto ai = FloatingPanel::viewConfiguration(PanelKind::ai, {});
    std::vector<std::pair<std::string, std::string>> keys;
    // Every zoom shortcut needs control and not alt; both equal and plus map to zoomIn, so either
    // key zooms in.
    for (const auto& key : ai.keys) {
        EXPECT_TRUE(key.shortcut.control);
        EXPECT_FALSE(key.shortcut.alt);
        keys.emplace_back(key.shortcut.key, key.button);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"equal", "zoomIn"}, {"plus", "zoomIn"}, {"minus", "zoomOut"}, {"0", "zoomReset"}};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(FloatingPanel::viewConfiguration(PanelKind::watch, {}).keys.empty());
}

TEST_F(FloatingPanelTest, SitePagesAreMadeForSitesAndTakeTheirExtraContent) {
    std::vector<std::weak_ptr<FloatingPanel>> asked;
    auto withContent = parts();
    // The extra-content hook gets the page configuration to change and a weak pointer to the panel
    // it is for.
    withContent.addSiteContent = [&asked](WebViewConfiguration& configuration,
                                          const std::weak_ptr<FloatingPanel>& panel) {
        configuration.userScripts.push_back(UserScript{"/* extra */"});
        asked.push_back(panel);
    };
    auto social = std::make_shared<FloatingPanel>(PanelKind::social, controller_, platform_,
                                                  settings_, withContent);
    // Showing at site 1 builds that site's page, which runs the hook once.
    social->show(1, std::nullopt);
    auto& page = *platform_.webViewBehind(viewOf(*social).page());
    const auto& configuration = page.configuration();
    // Site pages report this exact application name, may open windows from script, autoplay media
    // without a gesture and do not use the web view's own full screen.
    EXPECT_EQ(configuration.applicationName, "Version/18.0 Safari/605.1.15");
    EXPECT_TRUE(configuration.scriptsCanOpenWindows);
    EXPECT_FALSE(configuration.mediaPlaybackNeedsUserGesture);
    EXPECT_FALSE(configuration.fullscreenAllowed);
    // Site pages never reach the suite's own scheme.
    EXPECT_EQ(configuration.schemeHandler, nullptr);
    // The page full-screen and drop scripts come first, the extra content after them.
    ASSERT_EQ(configuration.userScripts.size(), 3u);
    EXPECT_EQ(configuration.userScripts[0].frames, InjectedFrames::all);
    EXPECT_EQ(configuration.userScripts[1].world, "vx-drop");
    EXPECT_EQ(configuration.userScripts[2].source, "/* extra */");
    std::vector<std::pair<std::string, std::string>> handlers;
    for (const auto& handler : configuration.messageHandlers) {
        handlers.emplace_back(handler.name, handler.world);
    }
    // The full-screen handler is in the default world, shown by the empty name, and the drop
    // handler is in the same world as the drop script.
    const std::vector<std::pair<std::string, std::string>> expected = {{"vxFullscreen", ""},
                                                                       {"vxDrop", "vx-drop"}};
    EXPECT_EQ(handlers, expected);
    ASSERT_EQ(asked.size(), 1u);
    // The hook's weak pointer locks to this same shared panel.
    EXPECT_EQ(asked[0].lock(), social);
}

TEST_F(FloatingPanelTest, ShowingWithoutAHostOrAWindowLayerDoesNothing) {
    // Without a floating layer the window has nowhere to put the panel, so the request neither
    // shows it nor creates any web view.
    window().setFloatingLayer(nullptr);
    request({{"kind", "ai"}});
    EXPECT_FALSE(panel(PanelKind::ai)->isShown());
    EXPECT_TRUE(platform_.webViews().empty());

    window().setFloatingLayer(&layer_);
    // An empty controller pointer stands for a panel with no host; even with a site and text
    // given, show does nothing.
    auto orphan = std::make_shared<FloatingPanel>(PanelKind::ai, std::weak_ptr<WebViewController>(),
                                                  platform_, settings_, parts());
    orphan->show(0, "question");
    EXPECT_FALSE(orphan->isShown());
    EXPECT_TRUE(platform_.webViews().empty());
}

TEST_F(FloatingPanelTest, OpeningElsewhereUsesTheShownPageOrTheSitesAddress) {
    auto watch = shown(PanelKind::watch);
    auto& hands = viewOf(*watch).delegate();
    hands.buttonTapped(FloatingPanel::kOpenInDefaultBrowserButton);
    // Before the page navigates, opening in the default browser uses the site's address; after a
    // navigation it uses the page's current URL. The panel stays shown.
    EXPECT_EQ(platform_.openedURIs().back(), watch->list()[0].url);
    pageOf(*watch).setUrl("https://www.netflix.com/title/1");
    hands.buttonTapped(FloatingPanel::kOpenInDefaultBrowserButton);
    EXPECT_EQ(platform_.openedURIs().back(), "https://www.netflix.com/title/1");
    EXPECT_TRUE(watch->isShown());

    // Opening in the in-app browser hides the panel and hands over the page's URL with no query,
    // in a new tab.
    hands.buttonTapped(FloatingPanel::kOpenInBrowserButton);
    EXPECT_FALSE(watch->isShown());
    ASSERT_EQ(browser_->openings.size(), 1u);
    EXPECT_EQ(browser_->openings[0].url, "https://www.netflix.com/title/1");
    EXPECT_EQ(browser_->openings[0].query, std::nullopt);
    EXPECT_TRUE(browser_->openings[0].newTab);

    watch->show(std::nullopt, std::nullopt);
    hands.buttonTapped(FloatingPanel::kCloseButton);
    EXPECT_FALSE(watch->isShown());
    // An unknown button name is ignored.
    hands.buttonTapped("no such button");
    EXPECT_FALSE(watch->isShown());
}

TEST_F(FloatingPanelTest, AWindowChangeMovesThePanelAndPlacesItAnew) {
    auto ai = shown(PanelKind::ai);
    auto otherScene = std::make_shared<FakeWindowScene>();
    FakeFloatingLayer otherLayer{Rect{0, 0, 400, 300}};
    static_cast<FakeWindow&>(otherScene->window()).setFloatingLayer(&otherLayer);
    controller_->setScene(otherScene);
    ai->show(std::nullopt, std::nullopt);
    // After the scene change, the next show moves the panel into the new window's 400x300 layer,
    // places it anew at (16, 30, 360, 180), and removes it from the old layer.
    EXPECT_EQ(ai->frame(), (Rect{16, 30, 360, 180}));
    EXPECT_TRUE(layer_.panels().empty());
    EXPECT_EQ(otherLayer.panels().size(), 1u);
    // Releases the fixture's controller here, while otherScene and otherLayer, which the
    // controller now refers to, still exist.
    controller_.reset();
}

}  // namespace
}  // namespace vx::test
