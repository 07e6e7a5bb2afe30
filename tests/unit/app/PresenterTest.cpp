/*
 * Checks the presenter's audience screen through the page bridge's audience call: a status
 * request, start with a deck text, show with a state text, and stop, over a fake platform whose
 * monitors each test sets. PresenterTest wires one Audience into the context and page services,
 * and builds a SceneManager whose AudiencePresenter opens audience scenes. Scenes without a root
 * controller are the audience windows, and their web view is the screen. Each request goes through
 * send, which drains the queue so window openings and scripts are in place before the checks. The
 * screen hears vxAudience messages (idle, load, show), page windows hear vxAudienceChanged when a
 * screen comes or goes, and the deck reaches the screen through its own scheme handler.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AudiencePresenter.h"
#include "app/RestorationStore.h"
#include "app/Scene.h"
#include "app/SceneDelegate.h"
#include "app/SceneManager.h"
#include "content/OfficeApp.h"
#include "core/ScriptCall.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeSchemeTask.h"
#include "fakes/ReplyCapture.h"
#include "services/Audience.h"
#include "services/AudienceViewController.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The second monitor lies right of the primary, starting at x 1600 where the primary's 1600-wide
// frame ends.
const Rect kPrimary{0, 0, 1600, 1000};
const Rect kSecond{1600, 0, 1280, 720};

// Expected script text for one message to the screen's vxAudience function.
std::string screenScript(const Json& message) {
    return scriptCall("vxAudience", {message});
}
// Expected notice telling a page window that a screen is now connected, or no longer is.
std::string pagesScript(bool connected) {
    return scriptCall("vxAudienceChanged", {connected});
}
// Screen messages: idle, load with the current state, and show with a new state.
const Json kIdle{{"cmd", "idle"}};
Json loaded(Json state) {
    return Json{{"cmd", "load"}, {"state", std::move(state)}};
}
Json shown(Json state) {
    return Json{{"cmd", "show"}, {"state", std::move(state)}};
}

// The presenter over the fake platform: the process's Audience, the app's adapter and real
// scenes, with one page window open.
class PresenterTest : public ContextFixture {
protected:
    // Members are built in declaration order: audience_ first, since presenter_ takes *audience_,
    // and scenes_ last, since it takes the restoration store and the presenter.
    PresenterTest()
        : ContextFixture("vx-presenter-"),
          audience_(std::make_shared<Audience>(context_)),
          restoration_(context_.paths.stateDir),
          presenter_(*audience_),
          scenes_(context_, restoration_, presenter_) {
        // The same Audience is both the context's deck and the page services' audience handler.
        context_.deck = audience_;
        audience_->install(context_.pageServices);
        // Starting and draining connects the first page window, whose controller every request is
        // sent from.
        scenes_.start();
        platform_.queue().drain();
        page_ = scenes_.connectedScenes().at(0)->rootController();
    }
    // Drops tasks still queued when a test ends, so none of them runs afterwards.
    ~PresenterTest() override { platform_.queue().discardPending(); }

    std::shared_ptr<ReplyCapture> send(Json body) {
        auto capture = std::make_shared<ReplyCapture>();
        // Every body is tagged as the audience op, so cases give only cmd and its fields.
        body["op"] = "audience";
        // Sent as the slides app from the page window.
        context_.pageServices.audience(BridgeCall{
            "audience", std::move(body), ReplyCapture::into(capture), *page_, OfficeApp::slides});
        // Draining before returning lets window openings and scripts the request queued finish
        // before the caller checks.
        platform_.queue().drain();
        return capture;
    }
    void twoMonitors() { platform_.setMonitors({kPrimary, kSecond}); }

    std::vector<std::shared_ptr<Scene>> audienceScenes() {
        std::vector<std::shared_ptr<Scene>> found;
        for (const auto& scene : scenes_.connectedScenes()) {
            // Page windows carry a root controller and audience windows don't; that is how the two
            // are told apart.
            if (!scene->rootController()) found.push_back(scene);
        }
        return found;
    }
    // The fake web view of the audience screen shown in `scene`'s window.
    FakeWebView& screenOf(const Scene& scene) {
        // Goes from the scene's window to its platform window, then to the web view behind that
        // window's content.
        auto window = platform_.windowBehind(&scene.window());
        auto view = platform_.webViewBehind(window->content());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    FakeWebView& pageView() { return *platform_.webViewBehind(page_->webView()); }
    // The audience scripts the page window heard, in order.
    std::vector<std::string> pageHeard() {
        std::vector<std::string> heard;
        for (const auto& source : pageView().scriptSources()) {
            // Only the screen-connected notices are kept; the page's other scripts are dropped.
            if (source.find("vxAudienceChanged") != std::string::npos) heard.push_back(source);
        }
        return heard;
    }
    // The screen in a new audience window whose page has finished loading.
    FakeWebView& openLoadedScreen() {
        // One monitor unless the test set two before; finishing navigation makes the screen
        // receive its load message, so later messages come after it.
        send({{"cmd", "start"}, {"deck", "{}"}});
        auto& screen = screenOf(*audienceScenes().at(0));
        screen.finishNavigation();
        return screen;
    }

    std::shared_ptr<Audience> audience_;
    RestorationStore restoration_;
    AudiencePresenter presenter_;
    SceneManager scenes_;
    std::shared_ptr<WebViewController> page_;
};

TEST_F(PresenterTest, StatusRequestsAnswerConnectedAndCanPresent) {
    struct Case {
        Json body;
        bool secondMonitor;
        Json answer;
    };
    // Bodies with no cmd, another cmd, or a cmd that isn't text are all answered as a status
    // request. canPresent follows the second monitor, and connected stays false because no window
    // opens.
    const Case cases[] = {
        {Json::object(), false, {{"connected", false}, {"canPresent", false}}},
        {{{"cmd", "pause"}}, false, {{"connected", false}, {"canPresent", false}}},
        {{{"cmd", 5}}, false, {{"connected", false}, {"canPresent", false}}},
        {{{"cmd", nullptr}}, true, {{"connected", false}, {"canPresent", true}}},
        {Json::object(), true, {{"connected", false}, {"canPresent", true}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.body.dump());
        // Monitors are set per case, since the cases alternate between one and two.
        platform_.setMonitors(test.secondMonitor ? std::vector<Rect>{kPrimary, kSecond}
                                                 : std::vector<Rect>{kPrimary});
        auto reply = send(test.body);
        EXPECT_EQ(reply->value, test.answer);
        EXPECT_THAT(audienceScenes(), IsEmpty());
    }
}

TEST_F(PresenterTest, StartOpensTheAudienceWindowFullScreenOnTheSecondMonitor) {
    twoMonitors();
    auto reply = send({{"cmd", "start"}, {"deck", R"({"slides":[]})"}});

    EXPECT_EQ(reply->value, "ok");
    auto opened = audienceScenes();
    ASSERT_EQ(opened.size(), 1u);
    // The audience scene's delegate reports isAudience.
    auto delegate = std::dynamic_pointer_cast<SceneDelegate>(opened[0]->delegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_TRUE(delegate->isAudience());
    auto& window = *platform_.windowBehind(&opened[0]->window());
    // Full screen is requested only after the delegate's frame delay, and on the second monitor's
    // frame.
    platform_.queue().advance(SceneDelegate::kAudienceFrameDelaySeconds);
    EXPECT_THAT(window.fullscreenRequests(), ElementsAre(kSecond));
    // The page window heard once that a screen connected.
    EXPECT_THAT(pageHeard(), ElementsAre(pagesScript(true)));
    EXPECT_EQ(send(Json::object())->value, (Json{{"connected", true}, {"canPresent", true}}));
}

TEST_F(PresenterTest, StartOnOneMonitorAnswersNoneButStillOpensTheWindowThere) {
    auto reply = send({{"cmd", "start"}, {"deck", "{}"}});

    // On one monitor start answers "none", yet the window still opens, without full screen and
    // presented at least once.
    EXPECT_EQ(reply->value, "none");
    auto opened = audienceScenes();
    ASSERT_EQ(opened.size(), 1u);
    auto& window = *platform_.windowBehind(&opened[0]->window());
    platform_.queue().advance(1);
    EXPECT_THAT(window.fullscreenRequests(), IsEmpty());
    EXPECT_GE(window.presentCount(), 1);
    // Once the window exists it is a screen to present on.
    EXPECT_EQ(send(Json::object())->value, (Json{{"connected", true}, {"canPresent", true}}));
}

TEST_F(PresenterTest, TheScreenIsABlackSuitePageThatPlaysMediaWithoutAGesture) {
    send({{"cmd", "start"}, {"deck", "{}"}});
    auto& screen = screenOf(*audienceScenes().at(0));

    const auto& configuration = screen.configuration();
    EXPECT_TRUE(configuration.blackBackground);
    EXPECT_FALSE(configuration.mediaPlaybackNeedsUserGesture);
    ASSERT_NE(configuration.schemeHandler, nullptr);
    // Its own scheme server, not the page window's.
    EXPECT_NE(configuration.schemeHandler, pageView().configuration().schemeHandler);
    EXPECT_TRUE(configuration.messageHandlers.empty());
    ASSERT_EQ(screen.loads().size(), 1u);
    EXPECT_EQ(screen.loads()[0].url, appURL("slides/audience.html"));
    // The screen loads the slides audience page once, with a 60-second timeout.
    EXPECT_EQ(screen.loads()[0].timeoutSeconds, 60);
}

TEST_F(PresenterTest, StartWithoutADeckTextIsRefusedAndChangesNothing) {
    // A deck must be text: missing, null, a number and even an object all get kNoPresentation,
    // with no value, no window and no stored deck.
    const Json bodies[] = {
        {{"cmd", "start"}},
        {{"cmd", "start"}, {"deck", nullptr}},
        {{"cmd", "start"}, {"deck", 12}},
        {{"cmd", "start"}, {"deck", {{"slides", Json::array()}}}},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.dump());
        auto reply = send(body);
        EXPECT_EQ(reply->error, Audience::kNoPresentation);
        EXPECT_FALSE(reply->value.has_value());
        EXPECT_THAT(audienceScenes(), IsEmpty());
        EXPECT_EQ(audience_->payload(), std::nullopt);
    }

    // A running presentation keeps its deck and state through a refused start.
    auto& screen = openLoadedScreen();
    send({{"cmd", "show"}, {"state", R"({"slide":2})"}});
    const auto before = screen.scriptSources().size();
    // A refused start leaves the deck "{}" and the last state in place, and sends nothing to the
    // screen.
    EXPECT_EQ(send({{"cmd", "start"}})->error, Audience::kNoPresentation);
    EXPECT_EQ(audience_->payload(), "{}");
    EXPECT_EQ(audience_->lastState(), (Json{{"slide", 2}}));
    EXPECT_EQ(screen.scriptSources().size(), before);
}

TEST_F(PresenterTest, StartingTwiceReplacesTheDeckInTheSameWindow) {
    auto& screen = openLoadedScreen();
    send({{"cmd", "show"}, {"state", R"({"slide":3})"}});

    // A second start reuses the window: the deck is replaced, the last state cleared, and the
    // screen sent a load with a null state.
    EXPECT_EQ(send({{"cmd", "start"}, {"deck", "second"}})->value, "ok");

    EXPECT_EQ(audienceScenes().size(), 1u);
    EXPECT_EQ(audience_->payload(), "second");
    EXPECT_EQ(audience_->lastState(), std::nullopt);
    EXPECT_EQ(screen.scriptSources().back(), screenScript(loaded(nullptr)));
    // The page windows heard of the one screen once.
    EXPECT_THAT(pageHeard(), ElementsAre(pagesScript(true)));
}

TEST_F(PresenterTest, CallsBeforeTheWindowConnectsOpenAtMostOneAndStopStillClosesIt) {
    struct Case {
        const char* name;
        std::vector<const char*> cmds;  // sent without letting the window connect between them
        std::size_t windowsLeft;
    };
    const Case cases[] = {
        {"start twice", {"start", "start"}, 1},
        {"start then stop", {"start", "stop"}, 0},
        {"start, stop, start", {"start", "stop", "start"}, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const char* cmd : test.cmds) {
            auto capture = std::make_shared<ReplyCapture>();
            // Sent straight to the handler without draining, so each command arrives before the
            // window connects.
            context_.pageServices.audience(
                BridgeCall{"audience",
                           {{"op", "audience"}, {"cmd", cmd}, {"deck", "{}"}},
                           ReplyCapture::into(capture),
                           *page_,
                           OfficeApp::slides});
            // Each call is answered exactly once, right away, before the queue runs.
            EXPECT_EQ(capture->answers, 1);
        }
        platform_.queue().drain();
        // Start twice leaves one window, and a stop sent before connecting leaves none; after the
        // final stop no audience window remains in any case.
        EXPECT_EQ(audienceScenes().size(), test.windowsLeft);
        send({{"cmd", "stop"}});
        EXPECT_THAT(audienceScenes(), IsEmpty());
    }
}

TEST_F(PresenterTest, StopWithoutAPresentationAnswersOkAndOpensNothing) {
    EXPECT_EQ(send({{"cmd", "stop"}})->value, "ok");
    // Stop with nothing started answers ok each time and changes nothing, not even a notice to
    // pages.
    EXPECT_EQ(send({{"cmd", "stop"}})->value, "ok");
    EXPECT_THAT(audienceScenes(), IsEmpty());
    EXPECT_EQ(audience_->payload(), std::nullopt);
    EXPECT_THAT(pageHeard(), IsEmpty());
}

TEST_F(PresenterTest, StopIdlesTheScreenAndClosesTheAudienceWindow) {
    twoMonitors();
    auto& screen = openLoadedScreen();
    auto window = platform_.windowBehind(&audienceScenes().at(0)->window());

    EXPECT_EQ(send({{"cmd", "stop"}})->value, "ok");

    // Stop first sends idle to the screen, then closes the window and releases its web view.
    EXPECT_EQ(screen.scriptSources().back(), screenScript(kIdle));
    EXPECT_THAT(audienceScenes(), IsEmpty());
    EXPECT_TRUE(window->closed());
    EXPECT_TRUE(screen.released());
    EXPECT_EQ(audience_->payload(), std::nullopt);
    EXPECT_THAT(pageHeard(), ElementsAre(pagesScript(true), pagesScript(false)));
    // canPresent stays true because two monitors remain; only the connection is gone.
    EXPECT_EQ(send(Json::object())->value, (Json{{"connected", false}, {"canPresent", true}}));
}

TEST_F(PresenterTest, ShowSendsTheStateWrittenAgainOrNull) {
    struct Case {
        const char* name;
        Json body;
        Json state;
    };
    // State text is parsed and sent written out again from the parsed value. Text that is not one
    // complete JSON value, a value that is not text, or a missing state all become null.
    const Case cases[] = {
        {"object",
         {{"cmd", "show"}, {"state", R"({"slide": 4, "title":"Q3"})"}},
         {{"slide", 4}, {"title", "Q3"}}},
        {"number text", {{"cmd", "show"}, {"state", "7"}}, 7},
        {"missing", {{"cmd", "show"}}, nullptr},
        {"not text", {{"cmd", "show"}, {"state", {{"slide", 1}}}}, nullptr},
        {"not JSON", {{"cmd", "show"}, {"state", "{slide: 1"}}, nullptr},
        // Code after a value would run in the audience page if pasted in as it came.
        {"code after JSON", {{"cmd", "show"}, {"state", "1}); document.title = ('x'"}}, nullptr},
        {"script end", {{"cmd", "show"}, {"state", R"("</script><b>")"}}, "</script><b>"},
    };
    auto& screen = openLoadedScreen();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(send(test.body)->value, "ok");
        EXPECT_EQ(screen.scriptSources().back(), screenScript(shown(test.state)));
        // The last state kept by the Audience equals what was sent to the screen.
        EXPECT_EQ(audience_->lastState(), test.state);
    }
}

TEST_F(PresenterTest, AScreenLoadingLateCatchesUpWithTheLatestState) {
    send({{"cmd", "start"}, {"deck", "{}"}});
    auto& screen = screenOf(*audienceScenes().at(0));
    send({{"cmd", "show"}, {"state", R"({"slide":1})"}});
    send({{"cmd", "show"}, {"state", R"({"slide":2})"}});

    // Shows sent while the screen is still loading are held back; when navigation finishes, the
    // load message carries the latest state, slide 2, not slide 1.
    screen.finishNavigation();

    EXPECT_EQ(screen.scriptSources().back(), screenScript(loaded({{"slide", 2}})));
}

TEST_F(PresenterTest, ShowBeforeStartKeepsTheStateButALoadingScreenIdles) {
    // Show with no presentation still answers ok and records the state.
    EXPECT_EQ(send({{"cmd", "show"}, {"state", R"({"slide":5})"}})->value, "ok");
    EXPECT_EQ(audience_->lastState(), (Json{{"slide", 5}}));
    EXPECT_THAT(audienceScenes(), IsEmpty());

    // An external-display session opens an audience scene without any start.
    scenes_.requestSceneSessionActivation({}, SceneSession::kExternalDisplayRole);
    platform_.queue().drain();
    auto& screen = screenOf(*audienceScenes().at(0));
    screen.finishNavigation();

    // With no deck started, the loaded screen idles even though a state was kept.
    EXPECT_EQ(screen.scriptSources().back(), screenScript(kIdle));
}

TEST_F(PresenterTest, AnExternalDisplayKeepsItsScreenThroughStop) {
    twoMonitors();
    scenes_.requestSceneSessionActivation({}, SceneSession::kExternalDisplayRole);
    platform_.queue().drain();
    auto display = audienceScenes().at(0);
    auto& screen = screenOf(*display);
    screen.finishNavigation();
    // The display's screen connecting alone is enough for pages to hear of it.
    EXPECT_THAT(pageHeard(), ElementsAre(pagesScript(true)));

    // A screen exists: "start" opens no audience window.
    EXPECT_EQ(send({{"cmd", "start"}, {"deck", "{}"}})->value, "ok");
    // The same single display scene stays; no audience window is added.
    EXPECT_EQ(audienceScenes(), std::vector{display});
    EXPECT_EQ(send({{"cmd", "stop"}})->value, "ok");

    // Stop idles the display's screen but leaves its window open, unlike the window that start
    // opens.
    EXPECT_EQ(screen.scriptSources().back(), screenScript(kIdle));
    EXPECT_EQ(audienceScenes(), std::vector{display});
    EXPECT_FALSE(platform_.windowBehind(&display->window())->closed());

    // The display goes: the pages hear that no screen is left.
    platform_.windowBehind(&display->window())->close();
    platform_.queue().drain();
    // Pages heard connected, then disconnected, and the screen's web view is released.
    EXPECT_THAT(pageHeard(), ElementsAre(pagesScript(true), pagesScript(false)));
    EXPECT_TRUE(screen.released());
}

TEST_F(PresenterTest, TheDeckRouteAnswersTheDeckBytesThenNull) {
    twoMonitors();
    // Text as the page sent it, spacing and escapes kept.
    const std::string deck = "{ \"title\" : \"Caf\\u00e9 \xE2\x82\xAC\",\n\"slides\":[] }";
    send({{"cmd", "start"}, {"deck", deck}});
    // The deck is fetched through the screen's own scheme handler.
    auto scheme = screenOf(*audienceScenes().at(0)).configuration().schemeHandler;
    auto fetchDeck = [&] {
        // A fake request on the deck route; it finishes only once the queue drains.
        auto task = std::make_shared<FakeSchemeTask>(appURL("__audience/deck.json"));
        scheme->start(task);
        platform_.queue().drain();
        EXPECT_TRUE(task->finished);
        return task->body();
    };

    // The bytes come back exactly as sent, not written out again.
    EXPECT_EQ(fetchDeck(), deck);
    send({{"cmd", "stop"}});
    // After stop the route answers the text null.
    EXPECT_EQ(fetchDeck(), "null");
}

}  // namespace
}  // namespace vx::test
