/*
 * Tests when the browser hands a page of a service site to the player instead of loading it in a
 * tab. A recording player replaces the context's player, and PlayerHelper::handOverFor with the
 * fixture's settings answers which hosts it hands over. Each table row sets whether the player is
 * available and takes the page, feeds one arrival into the current tab's navigation, new-window or
 * response decision, drains the queue, then checks the commands sent, the toast and the tab count.
 * Further tests cover openBrowser's skip flag, which keeps the opened tab's first main-frame page
 * in the browser.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BrowserFixture.h"
#include "fakes/RecordingPlayer.h"
#include "workspace/PlayerHelper.h"

namespace vx::test {
namespace {

constexpr const char* kA = "https://a.example/page";
constexpr const char* kFilm = "https://www.netflix.com/title/7";

// The real browser with a recording player that hands over the hosts of the player's own table.
class BrowserHandOverTest : public BrowserFixture {
protected:
    BrowserHandOverTest() {
        // Each host the browser asks about is answered by handOverFor against the fixture's
        // settings.
        player_->sites = [this](std::string_view host) {
            return PlayerHelper::handOverFor(host, settings_);
        };
        context_.player = player_;
    }
    // const_cast because current() gives a const tab, while the decide methods are called on a
    // mutable one.
    BrowserTab& tab() { return const_cast<BrowserTab&>(*browser().current()); }
    // The main document (or a frame's) of `url` arriving in the current tab.
    ResponsePolicy respond(const std::string& url, bool mainFrame = true) {
        NavigationResponse response;
        response.url = url;
        response.mimeType = "text/html";
        // False stands for a frame's document, which the rows expect to load where it is.
        response.isMainFrameMainResource = mainFrame;
        return tab().decideResponse(response);
    }

    std::shared_ptr<RecordingPlayer> player_ = std::make_shared<RecordingPlayer>();
};

// newWindow: a link to one, decided first; windowOpen: a page's window.open, not decided.
enum class Arrival { navigation, newWindow, windowOpen, mainDocument, frameDocument };

struct HandOverCase {
    const char* name;
    const char* url;
    Arrival arrival;
    bool available;
    bool takes;
    Json command;       // null: none sent
    const char* toast;  // none: no toast
    std::size_t tabsAfter;
};

std::ostream& operator<<(std::ostream& out, const HandOverCase& row) {
    return out << row.name;
}

class BrowserHandOverTableTest : public BrowserHandOverTest,
                                 public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(BrowserHandOverTableTest, ServicePagesGoToThePlayerOnlyWhenItTakesThem) {
    const auto& row = GetParam();
    player_->available = row.available;
    player_->takes = row.takes;
    openBrowser(kA);
    // A hand-over happens only when the row expects a command and the player takes it; a row can
    // expect a command while the page still stays in the browser.
    const bool handed = !row.command.is_null() && row.takes;
    switch (row.arrival) {
        case Arrival::navigation: {
            NavigationAction action;
            action.url = row.url;
            // A plain navigation is always allowed, since the decision waits for the response.
            EXPECT_EQ(tab().decidePolicy(action), NavigationPolicy::allow);
            break;
        }
        case Arrival::newWindow:
        case Arrival::windowOpen: {
            NavigationAction action;
            action.url = row.url;
            action.opensNewWindow = true;
            BrowserTab& asking = tab();
            if (row.arrival == Arrival::newWindow) {
                const auto policy = asking.decidePolicy(action);
                EXPECT_EQ(policy, handed ? NavigationPolicy::cancel : NavigationPolicy::allow);
                // A cancelled link opens no window, so createWebView is not reached.
                if (policy == NavigationPolicy::cancel) break;
            }
            // As the engine goes on: the new window's view.
            EXPECT_EQ(asking.createWebView(action, asking.webView()) != nullptr, !handed);
            break;
        }
        case Arrival::mainDocument:
        case Arrival::frameDocument:
            EXPECT_EQ(respond(row.url, row.arrival == Arrival::mainDocument),
                      handed ? ResponsePolicy::ignore : ResponsePolicy::allow);
            break;
    }
    // Runs whatever the browser queued, such as the command to the player and the toast.
    platform_.queue().drain();
    if (row.command.is_null()) {
        EXPECT_TRUE(player_->commands.empty());
    } else {
        ASSERT_EQ(player_->commands.size(), 1u);
        EXPECT_EQ(player_->commands[0], row.command);
        ASSERT_EQ(player_->hosts.size(), 1u);
        // The player receives a weak reference to the host controller that asked.
        EXPECT_EQ(player_->hosts[0].lock(), controller_);
    }
    EXPECT_EQ(view().toastShown(), row.toast != nullptr);
    if (row.toast) {
        // The toast text is padded with three spaces on each side.
        EXPECT_EQ(view().toastText(), std::string("   ") + row.toast + "   ");
    }
    EXPECT_EQ(browser().tabs().size(), row.tabsAfter);
    // The tab that asked keeps its page.
    EXPECT_EQ(browser().tabs().front()->webView().url(), kA);
}

// The expected commands for the two service sites: show in the watch or social panel, naming the
// site.
const Json kNetflix = Json{{"cmd", "show"}, {"kind", "watch"}, {"site", "Netflix"}};
const Json kWhatsApp = Json{{"cmd", "show"}, {"kind", "social"}, {"site", "WhatsApp"}};
constexpr const char* kNetflixToast =
    "Netflix opens in its own window (it can't play inside this browser)";

// Player-off rows send no command; rows where the player does not take the page send the command
// but show no toast, and for new windows and window.open the page then opens as a second tab.
INSTANTIATE_TEST_SUITE_P(
    Tab, BrowserHandOverTableTest,
    ::testing::Values(
        HandOverCase{"MainDocumentGoesToThePlayer", kFilm, Arrival::mainDocument, true, true,
                     kNetflix, kNetflixToast, 1},
        HandOverCase{"SocialHostGoesAsSocial", "https://web.whatsapp.com/", Arrival::mainDocument,
                     true, true, kWhatsApp,
                     "WhatsApp opens in its own window (it can't play inside this browser)", 1},
        // A link in a frame and in the top document look alike until the response.
        HandOverCase{"NavigationWaitsForItsResponse", kFilm, Arrival::navigation, true, true,
                     nullptr, nullptr, 1},
        HandOverCase{"FrameDocumentLoadsInItsFrame", kFilm, Arrival::frameDocument, true, true,
                     nullptr, nullptr, 1},
        HandOverCase{"PlayerOffLoadsInTheTab", kFilm, Arrival::mainDocument, false, true, nullptr,
                     nullptr, 1},
        HandOverCase{"PlayerNotTakingItLoadsInTheTabQuietly", kFilm, Arrival::mainDocument, true,
                     false, kNetflix, nullptr, 1},
        HandOverCase{"OtherSiteLoads", "https://b.example/", Arrival::mainDocument, true, true,
                     nullptr, nullptr, 1},
        HandOverCase{"AnotherHostOfTheSocialServiceLoads", "https://www.whatsapp.com/",
                     Arrival::mainDocument, true, true, nullptr, nullptr, 1},
        HandOverCase{"NewWindowGoesToThePlayerAndNoTabOpens", kFilm, Arrival::newWindow, true, true,
                     kNetflix, kNetflixToast, 1},
        HandOverCase{"NewWindowWithThePlayerOffIsATab", kFilm, Arrival::newWindow, false, true,
                     nullptr, nullptr, 2},
        HandOverCase{"NewWindowThePlayerDidNotTakeIsATab", kFilm, Arrival::newWindow, true, false,
                     kNetflix, nullptr, 2},
        HandOverCase{"WindowOpenGoesToThePlayerAndNoTabOpens", kFilm, Arrival::windowOpen, true,
                     true, kNetflix, kNetflixToast, 1},
        HandOverCase{"WindowOpenThePlayerDidNotTakeIsATab", kFilm, Arrival::windowOpen, true, false,
                     kNetflix, nullptr, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// How the tab got its first page of the player's sites.
enum class Opening { newTab, currentTab, restored };

struct SkipCase {
    const char* name;
    Opening opening;
    std::size_t tabs;
};

class BrowserSkipHandOverTest : public BrowserHandOverTest,
                                public ::testing::WithParamInterface<SkipCase> {};

// A page the player itself sent to the browser stays in its tab, and so does a saved page the
// browser reopens at the start; the tab's later pages of the player's sites, and other tabs'
// pages, go to the player as usual.
TEST_P(BrowserSkipHandOverTest, OnlyTheFirstPageOfTheOpenedTabStays) {
    const auto& row = GetParam();
    player_->available = true;
    if (row.opening == Opening::restored) {
        // A and the film are saved with the film current, so the film loads when the browser
        // reopens.
        saveTabs(Json::array({kA, kFilm}), 1);
        openBrowser();
    } else {
        openBrowser(kA);
        // skipHandOver asks the browser to keep this first page in the tab.
        controller_->openBrowser(kFilm, std::nullopt, row.opening == Opening::newTab,
                                 /*skipHandOver=*/true);
    }
    EXPECT_EQ(browser().tabs().size(), row.tabs);
    EXPECT_EQ(currentPage().loads().back().url, kFilm);
    // The film's first response is allowed, and nothing goes to the player.
    EXPECT_EQ(respond(kFilm), ResponsePolicy::allow);
    EXPECT_TRUE(player_->commands.empty());
    EXPECT_FALSE(view().toastShown());

    // A later page of the same site in that tab is handed over as usual.
    EXPECT_EQ(respond("https://www.netflix.com/title/8"), ResponsePolicy::ignore);
    EXPECT_EQ(player_->commands.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Tab, BrowserSkipHandOverTest,
                         ::testing::Values(SkipCase{"InANewTab", Opening::newTab, 2},
                                           SkipCase{"InTheCurrentTab", Opening::currentTab, 1},
                                           SkipCase{"ARestoredTab", Opening::restored, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserHandOverTest, AFrameDocumentDoesNotUseUpTheSkip) {
    player_->available = true;
    controller_->openBrowser(kFilm, std::nullopt, true, /*skipHandOver=*/true);
    // A frame's response is allowed and leaves the skip unused, so the main page that follows is
    // still kept.
    EXPECT_EQ(respond("https://www.netflix.com/embed", /*mainFrame=*/false), ResponsePolicy::allow);
    EXPECT_EQ(respond(kFilm), ResponsePolicy::allow);
    EXPECT_TRUE(player_->commands.empty());
}

TEST_F(BrowserHandOverTest, WithoutTheSkipTheFirstPageGoesToThePlayer) {
    player_->available = true;
    controller_->openBrowser(kFilm, std::nullopt, true);
    // Without the flag, the first page itself is ignored in the tab and sent to the player.
    EXPECT_EQ(respond(kFilm), ResponsePolicy::ignore);
    EXPECT_EQ(player_->commands.size(), 1u);
}

}  // namespace
}  // namespace vx::test
