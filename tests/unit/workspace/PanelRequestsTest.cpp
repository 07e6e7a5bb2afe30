/*
 * Tests for how a window's controller routes panel requests. A JSON body names a kind, an optional
 * site by number or loose name, an optional question, a show mode and a fill flag. The router
 * turns it into a shown, hidden or switched floating panel, or into a command for the external
 * player when that player is available and accepts social or watch requests. The tests also cover
 * site-index parsing, question encoding and its length cut, stacking order when panels are raised,
 * and that panels live and die with their own window's controller.
 */
#include <gtest/gtest.h>

#include <string>

#include "PanelFixture.h"
#include "core/Graphemes.h"

namespace vx::test {
namespace {

using PanelRequestsTest = PanelFixture;

TEST(PanelSiteIndexTest, NumbersAndLooseNames) {
    // Settings read from a missing file hold nothing, so the built-in site lists are used.
    Settings settings(std::filesystem::path("/nonexistent/vx-settings.json"));
    const auto watch = PanelSite::sites(PanelKind::watch, settings);
    const auto social = PanelSite::sites(PanelKind::social, settings);
    struct Case {
        Json site;
        const std::vector<PanelSite>* sites;
        std::optional<int> index;
    };
    // The watch list has indexes 0 to 3. Numbers are truncated toward zero, so 3.99 gives 3 and
    // -0.5 gives 0, while -1, 4 and values past the int range give nothing. Names are lower-cased
    // with spaces dropped and match when either string is a prefix of the other. An empty or blank
    // name therefore matches site 0, while an apostrophe is kept and stops a match.
    const Case cases[] = {
        {0, &watch, 0},
        {3, &watch, 3},
        {4, &watch, std::nullopt},
        {7, &watch, std::nullopt},
        {-1, &watch, std::nullopt},
        // Truncated toward zero.
        {1.9, &watch, 1},
        {-0.5, &watch, 0},
        {3.99, &watch, 3},
        // Booleans and numbers past the int range name nothing.
        {true, &watch, std::nullopt},
        {false, &watch, std::nullopt},
        {4294967296.0, &watch, std::nullopt},
        {std::int64_t{4294967296}, &watch, std::nullopt},
        {std::uint64_t{18446744073709551615u}, &watch, std::nullopt},
        {nullptr, &watch, std::nullopt},
        {Json::object(), &watch, std::nullopt},
        {Json::array({1}), &watch, std::nullopt},
        // Names: lower-cased, spaces dropped, a prefix either way.
        {"prime", &watch, 1},
        {"PRIME VIDEO", &watch, 1},
        {"primevideo hd", &watch, 1},
        {"youtube music", &watch, 3},
        {"", &watch, 0},
        {" ", &watch, 0},
        {"n", &watch, 0},
        {"hulu", &watch, std::nullopt},
        {"what's app", &social, std::nullopt},
        {"WhatsApp Web", &social, 0},
        {"insta", &social, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelRouter::siteIndex(c.site, *c.sites), c.index) << c.site.dump();
    }
}

TEST_F(PanelRequestsTest, AKindAloneShowsThePanelOnItsRememberedSiteAndAgainKeepsIt) {
    // The remembered site index is read from settings when the panel is first created.
    settings_.set(FloatingPanel::siteKey(PanelKind::mail), 2);
    request({{"kind", "mail"}});
    auto mail = panel(PanelKind::mail);
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->isShown());
    EXPECT_EQ(mail->current(), 2);
    EXPECT_EQ(pageOf(*mail).loads().at(0).url, mail->list()[2].url);

    // Repeating the request reuses the same panel and does not load its page again.
    request({{"kind", "mail"}});
    EXPECT_TRUE(mail->isShown());
    EXPECT_EQ(panel(PanelKind::mail), mail);
    EXPECT_EQ(pageOf(*mail).loads().size(), 1u);
}

TEST_F(PanelRequestsTest, ToggleHidesAShownPanelShowsAHiddenOneAndSwitchesWithASite) {
    // Only show equal to the exact string "toggle" toggles. A site or a question, even an empty
    // one, forces the panel shown instead.
    const Json toggle{{"kind", "social"}, {"show", "toggle"}};
    request(toggle);
    auto social = panel(PanelKind::social);
    EXPECT_TRUE(social->isShown());
    request(toggle);
    EXPECT_FALSE(social->isShown());
    request(toggle);
    EXPECT_TRUE(social->isShown());

    request({{"kind", "social"}, {"show", "toggle"}, {"site", 1}});
    EXPECT_TRUE(social->isShown());
    EXPECT_EQ(social->current(), 1);
    // An empty question still counts as given.
    request({{"kind", "social"}, {"show", "toggle"}, {"question", ""}});
    EXPECT_TRUE(social->isShown());
    // Only the exact text toggles.
    request({{"kind", "social"}, {"show", "Toggle"}});
    EXPECT_TRUE(social->isShown());
    // A boolean false hides the panel.
    request({{"kind", "social"}, {"show", false}});
    EXPECT_FALSE(social->isShown());
}

TEST_F(PanelRequestsTest, ASiteNoRuleNamesKeepsTheCurrentSite) {
    request({{"kind", "watch"}, {"site", 2}});
    auto watch = panel(PanelKind::watch);
    // An out-of-range number, a boolean, an unknown name and null all leave site 2 in place, and
    // the stored setting stays 2.
    for (const Json& site : {Json(7), Json(true), Json("hulu"), Json(nullptr)}) {
        request({{"kind", "watch"}, {"site", site}});
        EXPECT_EQ(watch->current(), 2) << site.dump();
    }
    EXPECT_EQ(settings_.get(FloatingPanel::siteKey(PanelKind::watch)), 2);
}

TEST_F(PanelRequestsTest, AQuestionLoadsTheSitesAskAddress) {
    // The site page loads first, then the ask address with the question percent-encoded, a space
    // becoming %20, using the panel's load timeout.
    request({{"kind", "ai"}, {"site", "perplexity"}, {"question", "a b"}});
    auto ai = panel(PanelKind::ai);
    EXPECT_EQ(ai->current(), 2);
    const auto& loads = pageOf(*ai).loads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].url, ai->list()[2].url);
    EXPECT_TRUE(loads[1].url.ends_with("/search?q=a%20b")) << loads[1].url;
    EXPECT_EQ(loads[1].timeoutSeconds, FloatingPanel::kLoadTimeoutSeconds);
}

TEST_F(PanelRequestsTest, AQuestionIsCutToItsFirst6000UserPerceivedCharacters) {
    // "e" and a combining accent: one character, two code points, three bytes.
    std::string question;
    // Each repetition is one user-perceived character of two code points, so 6001 of them exceed
    // the cut by exactly one. The kept 6000 encode as e%CC%81 each.
    for (int i = 0; i < 6001; ++i) question += "e\u0301";
    request({{"kind", "ai"}, {"site", 0}, {"question", question}});
    const auto& loads = pageOf(*panel(PanelKind::ai)).loads();
    ASSERT_EQ(loads.size(), 2u);
    std::string expected;
    for (int i = 0; i < 6000; ++i) expected += "e%CC%81";
    EXPECT_TRUE(loads[1].url.ends_with("?q=" + expected));
    // Had a 6001st character been kept, the URL would end with one more encoded character before
    // the expected run.
    EXPECT_FALSE(loads[1].url.ends_with("e%CC%81" + expected));
}

TEST_F(PanelRequestsTest, QuestionsToSitesThatTakeNoneAreDropped) {
    request({{"kind", "social"}, {"site", 0}, {"question", "hello"}});
    EXPECT_EQ(pageOf(*panel(PanelKind::social)).loads().size(), 1u);
    // A question that is not text is no question.
    request({{"kind", "ai"}, {"question", 5}});
    EXPECT_EQ(pageOf(*panel(PanelKind::ai)).loads().size(), 1u);
}

TEST_F(PanelRequestsTest, UnknownOrMistypedKindsAreAi) {
    // A missing, unknown or non-text kind, or a body that is not an object, all open the ai panel.
    for (const Json& body : {Json{{"kind", "games"}}, Json{{"kind", 3}}, Json::object(),
                             Json::array({"watch"}), Json("mail"), Json(nullptr)}) {
        request(body);
    }
    EXPECT_NE(panel(PanelKind::ai), nullptr);
    for (auto kind : {PanelKind::social, PanelKind::watch, PanelKind::mail}) {
        EXPECT_EQ(panel(kind), nullptr);
    }
    EXPECT_TRUE(panel(PanelKind::ai)->isShown());
}

TEST_F(PanelRequestsTest, TheAssistantIsAlwaysTheAiPanel) {
    // The kind is ignored but the site is used, and a body that is not an object still shows the
    // ai panel.
    controller_->showAssistant({{"kind", "watch"}, {"site", 1}});
    EXPECT_EQ(panel(PanelKind::watch), nullptr);
    ASSERT_NE(panel(PanelKind::ai), nullptr);
    EXPECT_EQ(panel(PanelKind::ai)->current(), 1);
    controller_->showAssistant(Json("not a request"));
    EXPECT_TRUE(panel(PanelKind::ai)->isShown());
}

TEST_F(PanelRequestsTest, ToggleWithFullHidesAShownPanelOrShowsAndFillsAHiddenOne) {
    // Toggling a shown panel hides it and drops fill, while toggling a hidden one shows it filled.
    const Json body{{"kind", "watch"}, {"show", "toggle"}, {"full", true}};
    request(body);
    auto watch = panel(PanelKind::watch);
    EXPECT_TRUE(watch->isShown());
    EXPECT_TRUE(watch->isFull());
    request(body);
    EXPECT_FALSE(watch->isShown());
    EXPECT_FALSE(watch->isFull());
    // A non-boolean full is ignored, so the panel is shown without filling.
    request({{"kind", "watch"}, {"full", "yes"}});
    EXPECT_TRUE(watch->isShown());
    EXPECT_FALSE(watch->isFull());
}

TEST_F(PanelRequestsTest, PlayerCommandsForSocialAndWatch) {
    player_->available = true;
    struct Case {
        Json request;
        Json command;
    };
    // A site number becomes the site's name in the command and the question is sent as "query". A
    // hide or toggle with full gives "hide" or "toggle", and full alone gives "fill". A
    // non-boolean show or full gives a plain "show".
    const Case cases[] = {
        {{{"kind", "watch"}}, {{"kind", "watch"}, {"cmd", "show"}}},
        {{{"kind", "social"}, {"site", 2}, {"question", "hi"}},
         {{"kind", "social"}, {"site", "Facebook"}, {"query", "hi"}, {"cmd", "show"}}},
        // Text passes unmatched; an out-of-range number names no site.
        {{{"kind", "watch"}, {"site", "what's on"}},
         {{"kind", "watch"}, {"site", "what's on"}, {"cmd", "show"}}},
        {{{"kind", "watch"}, {"site", 7}}, {{"kind", "watch"}, {"cmd", "show"}}},
        {{{"kind", "watch"}, {"site", true}}, {{"kind", "watch"}, {"cmd", "show"}}},
        {{{"kind", "watch"}, {"show", false}, {"full", true}},
         {{"kind", "watch"}, {"cmd", "hide"}}},
        {{{"kind", "watch"}, {"show", "toggle"}, {"full", true}},
         {{"kind", "watch"}, {"cmd", "toggle"}}},
        {{{"kind", "watch"}, {"full", false}}, {{"kind", "watch"}, {"cmd", "fill"}, {"on", false}}},
        {{{"kind", "watch"}, {"show", "yes"}, {"full", 1}}, {{"kind", "watch"}, {"cmd", "show"}}},
    };
    for (const auto& c : cases) {
        player_->commands.clear();
        request(c.request);
        ASSERT_EQ(player_->commands.size(), 1u) << c.request.dump();
        EXPECT_EQ(player_->commands[0], c.command) << c.request.dump();
    }
    // The player is handed this controller as its host, while the router creates no panel for
    // these requests.
    EXPECT_EQ(player_->hosts.back().lock(), controller_);
    EXPECT_EQ(panel(PanelKind::watch), nullptr);
    EXPECT_EQ(panel(PanelKind::social), nullptr);

    // Other kinds never go to the player.
    player_->commands.clear();
    request({{"kind", "mail"}});
    request({{"kind", "ai"}});
    EXPECT_TRUE(player_->commands.empty());
}

TEST_F(PanelRequestsTest, APlayerThatFailsOrIsAbsentLeavesTheRequestToTheWindow) {
    // With the player unavailable, the request goes to a window panel and no command is sent.
    request({{"kind", "watch"}, {"site", 3}});
    EXPECT_TRUE(player_->commands.empty());
    ASSERT_NE(panel(PanelKind::watch), nullptr);
    EXPECT_EQ(panel(PanelKind::watch)->current(), 3);

    player_->available = true;
    // A player that refuses still gets the command, and the window then handles the request
    // itself, here matching the name to site 1.
    player_->takes = false;
    request({{"kind", "social"}, {"site", "insta"}});
    EXPECT_EQ(player_->commands.size(), 1u);
    ASSERT_NE(panel(PanelKind::social), nullptr);
    EXPECT_EQ(panel(PanelKind::social)->current(), 1);
}

TEST_F(PanelRequestsTest, RaiseBringsShownPanelsAboveOthersInKindOrder) {
    request({{"kind", "mail"}});
    request({{"kind", "ai"}});
    request({{"kind", "watch"}});
    request({{"kind", "watch"}, {"show", false}});
    // Stacked mail, ai, watch (hidden) so far.
    controller_->raisePanels();
    const auto& order = layer_.panels();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &viewOf(*panel(PanelKind::watch)));
    EXPECT_EQ(order[1], &viewOf(*panel(PanelKind::ai)));
    EXPECT_EQ(order[2], &viewOf(*panel(PanelKind::mail)));
}

TEST_F(PanelRequestsTest, PanelsGoWithTheirController) {
    request({{"kind", "ai"}});
    std::weak_ptr<FloatingPanel> ai = panel(PanelKind::ai);
    // The controller owns its panels, so dropping it destroys them and empties the layer.
    controller_.reset();
    EXPECT_TRUE(ai.expired());
    EXPECT_TRUE(layer_.panels().empty());
}

TEST_F(PanelRequestsTest, EachWindowHasItsOwnPanels) {
    // A second scene with its own 800 x 600 layer gets its own controller, and the router keys
    // panels by controller.
    auto otherScene = std::make_shared<FakeWindowScene>();
    FakeFloatingLayer otherLayer{Rect{0, 0, 800, 600}};
    static_cast<FakeWindow&>(otherScene->window()).setFloatingLayer(&otherLayer);
    auto other = WebViewController::create(context_, std::nullopt);
    other->setScene(otherScene);

    request({{"kind", "ai"}});
    other->handlePanel({{"kind", "ai"}});
    auto mine = panel(PanelKind::ai);
    auto theirs = router_->panel(*other, PanelKind::ai);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(layer_.panels().size(), 1u);
    EXPECT_EQ(otherLayer.panels().size(), 1u);
    // The second controller is dropped here, taking its panel off otherLayer while that layer
    // still exists.
    other.reset();
}

}  // namespace
}  // namespace vx::test
