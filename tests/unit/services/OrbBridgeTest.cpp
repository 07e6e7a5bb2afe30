/*
 * Tests OrbBridge, which takes "act" requests from a page and answers each one exactly once. It
 * carries them out through fakes for the browser, panels, window requests, speech recognizer and
 * synthesizer, pasteboard and file picker. The fixture installs the bridge into the page services
 * and shows one controller on a fake scene. act calls handleOrb directly with a ReplyCapture,
 * while one case sends a real page-bridge message. The bridge shares a single pending command, set
 * by "go" and handed out once across all windows, and a single voice session whose events reach
 * only the page that asked. Timed steps are driven by draining or advancing the fake main queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/Base64.h"
#include "core/ScriptCall.h"
#include "core/ThreadCheck.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeSpeechRecognizer.h"
#include "fakes/FakeSpeechSynthesizer.h"
#include "fakes/FakeWindowRequests.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "fakes/RecordingPanels.h"
#include "fakes/ReplyCapture.h"
#include "services/OrbBridge.h"
#include "services/OrbSettings.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

// The page a "go" loads when its path is missing or not text.
constexpr const char* kStartPageUrl = "vxoffice://app/index.html";

// Builds the expected script the same way the bridge sends a voice event: a vxOrbVoice call with
// the event as its only argument.
std::string voiceEventScript(const Json& event) {
    return scriptCall("vxOrbVoice", {event});
}

class OrbBridgeTest : public ContextFixture {
protected:
    OrbBridgeTest() : ContextFixture("vx-orb-bridge-") {
        // The fakes are put into the context before the bridge is installed and before any
        // controller is created.
        context_.browser = browser_;
        context_.panels = panels_;
        context_.windows = &windows_;
        bridge_.install(context_.pageServices);
        // Every other controller comes from shownController; passing nullptr gives one that has no
        // window.
        controller_ = shownController(scene_);
    }

    std::shared_ptr<WebViewController> shownController(std::shared_ptr<FakeWindowScene> scene) {
        auto controller = WebViewController::create(context_, std::nullopt);
        controller->loadView();
        // Both view steps run before the scene is set, matching the order a shown window goes
        // through.
        controller->viewDidLoad();
        if (scene) controller->setScene(scene);
        return controller;
    }

    // The act as the controller's page sends it; the answer it gets.
    std::shared_ptr<ReplyCapture> act(Json body, WebViewController* from = nullptr) {
        auto answer = std::make_shared<ReplyCapture>();
        // Without a from argument, the act comes from the fixture's main controller.
        bridge_.handleOrb(from ? *from : *controller_, body, ReplyCapture::into(answer));
        return answer;
    }

    // Answers "ok" exactly once.
    void expectOk(Json body, WebViewController* from = nullptr) {
        auto answer = act(body, from);
        EXPECT_EQ(answer->answers, 1) << body;
        EXPECT_EQ(answer->value, Json("ok")) << body;
        EXPECT_EQ(answer->error, std::nullopt) << body;
    }

    FakeWebView& pageOf(const WebViewController& controller) {
        // The fake web view records the scripts and loads each controller's page receives.
        return *platform_.webViewBehind(controller.webView());
    }
    std::vector<std::string> scriptsOf(const WebViewController& controller) {
        return pageOf(controller).scriptSources();
    }
    std::vector<std::string> loadsOf(const WebViewController& controller) {
        std::vector<std::string> urls;
        for (const auto& load : pageOf(controller).loads()) urls.push_back(load.url);
        return urls;
    }

    // The recognizer posts its results on the main queue, which is why cases drain the queue after
    // listening or sending.
    FakeSpeechRecognizer recognizer_{platform_.queue()};
    FakeSpeechSynthesizer synthesizer_;
    // Declared after the recognizer and synthesizer so both exist when the bridge is built from
    // them.
    OrbBridge bridge_{context_, recognizer_, synthesizer_};
    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    std::shared_ptr<RecordingPanels> panels_ = std::make_shared<RecordingPanels>();
    FakeWindowRequests windows_;
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    std::shared_ptr<WebViewController> controller_;
};

// --- Every act answers once ---------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    Json body;
    // Exactly one of value and error is set for each row.
    std::optional<Json> value;
    std::optional<std::string> error;
};

void PrintTo(const AnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class OrbActAnswerTest : public OrbBridgeTest, public ::testing::WithParamInterface<AnswerCase> {};

// The reply must be answered synchronously and only once.
TEST_P(OrbActAnswerTest, AnswersOnce) {
    auto answer = act(GetParam().body);
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->value, GetParam().value);
    EXPECT_EQ(answer->error, GetParam().error);
}

const Json kOk = "ok";
const std::string kUnknown = OrbBridge::kUnknownActError;

// Acts are matched case-sensitively, so "Listen" is unknown, as are a missing, empty or non-text
// act. "pending" with nothing stored answers "". A "go" to a path outside the app, such as
// "../secret.html" or a web address, is an error. "newFile" for an app that does not exist still
// answers "ok".
INSTANTIATE_TEST_SUITE_P(
    Acts, OrbActAnswerTest,
    ::testing::Values(
        AnswerCase{"Listen", Json{{"act", "listen"}, {"lang", "fr"}}, kOk, std::nullopt},
        AnswerCase{"StopListening", Json{{"act", "stopListening"}}, kOk, std::nullopt},
        AnswerCase{"Speak", Json{{"act", "speak"}, {"text", "hi"}}, kOk, std::nullopt},
        AnswerCase{"StopSpeaking", Json{{"act", "stopSpeaking"}}, kOk, std::nullopt},
        AnswerCase{"PendingWithNothingPending", Json{{"act", "pending"}}, "", std::nullopt},
        AnswerCase{"Go", Json{{"act", "go"}, {"path", "doc/index.html"}}, kOk, std::nullopt},
        AnswerCase{"GoWithoutAPathGoesToTheStartPage", Json{{"act", "go"}}, kOk, std::nullopt},
        AnswerCase{"GoOffTheAppPaths", Json{{"act", "go"}, {"path", "../secret.html"}},
                   std::nullopt, OrbBridge::kNotAnAppPageError},
        AnswerCase{"GoToAWebAddress", Json{{"act", "go"}, {"path", "https://example.com/"}},
                   std::nullopt, OrbBridge::kNotAnAppPageError},
        AnswerCase{"NewFile", Json{{"act", "newFile"}, {"app", "sheets"}}, kOk, std::nullopt},
        AnswerCase{"NewFileOfNoApp", Json{{"act", "newFile"}, {"app", "word"}}, kOk, std::nullopt},
        AnswerCase{"Browser", Json{{"act", "browser"}}, kOk, std::nullopt},
        AnswerCase{"PasteClipboard", Json{{"act", "pasteClipboard"}}, kOk, std::nullopt},
        AnswerCase{"Assistant", Json{{"act", "assistant"}}, kOk, std::nullopt},
        AnswerCase{"Panel", Json{{"act", "panel"}, {"kind", "mail"}}, kOk, std::nullopt},
        AnswerCase{"Ai", Json{{"act", "ai"}}, kOk, std::nullopt},
        AnswerCase{"Copy", Json{{"act", "copy"}, {"text", "x"}}, kOk, std::nullopt},
        AnswerCase{"Paste", Json{{"act", "paste"}, {"text", "x"}}, kOk, std::nullopt},
        AnswerCase{"NewWindow", Json{{"act", "newWindow"}}, kOk, std::nullopt},
        AnswerCase{"Fullscreen", Json{{"act", "fullscreen"}}, kOk, std::nullopt},
        AnswerCase{"OpenFile", Json{{"act", "openFile"}}, kOk, std::nullopt},
        AnswerCase{"UnknownAct", Json{{"act", "dance"}}, std::nullopt, kUnknown},
        AnswerCase{"ActInOtherCase", Json{{"act", "Listen"}}, std::nullopt, kUnknown},
        AnswerCase{"NoAct", Json{{"op", "orb"}}, std::nullopt, kUnknown},
        AnswerCase{"ActThatIsNoText", Json{{"act", 3}}, std::nullopt, kUnknown},
        AnswerCase{"EmptyAct", Json{{"act", ""}}, std::nullopt, kUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbBridgeTest, SettingsAnswersTheSettingsAfterTheChange) {
    // The answer holds the whole settings after the "set" is applied, not just the changed key.
    auto answer = act(Json{{"act", "settings"}, {"set", {{"face", "orb"}}}});
    ASSERT_EQ(answer->answers, 1);
    ASSERT_TRUE(answer->value);
    EXPECT_EQ((*answer->value)["face"], "orb");
    EXPECT_EQ(*answer->value, orbSettings(settings_));
}

TEST_F(OrbBridgeTest, TheOpOrbOfThePageBridgeReachesTheActs) {
    pageOf(*controller_).setUrl("vxoffice://app/doc/index.html");
    // Sent as a message from the app's own page, so it goes through the page bridge's "orb" op
    // rather than calling handleOrb directly.
    auto answer =
        pageOf(*controller_)
            .deliverMessage(WebViewController::kBridgeName,
                            Json{{"op", "orb"}, {"act", "go"}, {"then", "open notes"}},
                            FrameInfo{true, "vxoffice://app/doc/index.html", "vxoffice://app"});
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->value, kOk);
    // The "then" text of a "go" is stored as the pending command.
    EXPECT_EQ(bridge_.pendingCommand(), "open notes");
}

// --- The pending command and "go" -------------------------------------------------------------

TEST_F(OrbBridgeTest, PendingIsGivenOnceAcrossWindows) {
    // The command is set from the main controller but read first from another window. Reading it
    // once clears it, so the second read gets "".
    auto other = shownController(std::make_shared<FakeWindowScene>());
    expectOk(Json{{"act", "go"}, {"path", "sheets/index.html"}, {"then", "sum column B"}});

    auto first = act(Json{{"act", "pending"}}, other.get());
    auto second = act(Json{{"act", "pending"}}, controller_.get());

    EXPECT_EQ(first->value, Json("sum column B"));
    EXPECT_EQ(second->value, Json(""));
}

struct GoCase {
    const char* name;
    Json body;
    // An empty optional means the command was cleared.
    std::optional<std::string> pending;  // what "pending" answers afterwards (none: "")
    std::optional<std::string> loaded;   // the page loaded, if any
};

void PrintTo(const GoCase& row, std::ostream* out) {
    *out << row.name;
}

class OrbGoTest : public OrbBridgeTest, public ::testing::WithParamInterface<GoCase> {};

TEST_P(OrbGoTest, SetsThePendingCommandThenLoadsAnAppPage) {
    // An older command is stored first, so each row shows whether "go" replaces it, keeps it or
    // clears it.
    expectOk(Json{{"act", "go"}, {"then", "an older command"}});
    const auto loadsBefore = loadsOf(*controller_).size();

    auto body = GetParam().body;
    body["act"] = "go";
    act(body);

    auto loads = loadsOf(*controller_);
    if (GetParam().loaded) {
        ASSERT_EQ(loads.size(), loadsBefore + 1);
        EXPECT_EQ(loads.back(), *GetParam().loaded);
    } else {
        EXPECT_EQ(loads.size(), loadsBefore);
    }
    EXPECT_EQ(bridge_.pendingCommand(), GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrbGoTest,
    ::testing::Values(
        GoCase{"ThenIsKept", Json{{"path", "doc/index.html"}, {"then", "new letter"}}, "new letter",
               "vxoffice://app/doc/index.html"},
        GoCase{"EmptyThenClearsAnOlderCommand", Json{{"path", "doc/index.html"}, {"then", ""}},
               std::nullopt, "vxoffice://app/doc/index.html"},
        GoCase{"NoThenClearsAnOlderCommand", Json{{"path", "slides/editor.html?id=4"}},
               std::nullopt, "vxoffice://app/slides/editor.html?id=4"},
        GoCase{"MistypedThenClears", Json{{"then", 5}}, std::nullopt, kStartPageUrl},
        GoCase{"MistypedPathGoesToTheStartPage", Json{{"path", Json::array()}, {"then", "x"}}, "x",
               kStartPageUrl},
        GoCase{"OffTheAppPathsStillSetsTheCommand",
               Json{{"path", "file:///etc/passwd"}, {"then", "keep me"}}, "keep me", std::nullopt},
        GoCase{"OffTheAppPathsStillClears", Json{{"path", "/index.html"}}, std::nullopt,
               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbBridgeTest, GoWithADocumentOpenLetsItKeepItsWorkFirst) {
    // With a document open, "go" first runs the keep-safe script and only loads the new page after
    // kKeepSafeDelaySeconds.
    controller_->setOpenDocument("7", OfficeApp::doc, "Letter");
    const auto loadsBefore = loadsOf(*controller_).size();

    expectOk(Json{{"act", "go"}, {"path", "sheets/index.html"}});

    EXPECT_EQ(scriptsOf(*controller_).back(), WebViewController::kKeepSafeScript);
    EXPECT_EQ(loadsOf(*controller_).size(), loadsBefore);
    platform_.queue().advance(WebViewController::kKeepSafeDelaySeconds);
    EXPECT_EQ(loadsOf(*controller_).back(), "vxoffice://app/sheets/index.html");
}

TEST_F(OrbBridgeTest, GoClosesAShownBrowserAndSilencesItsListening) {
    std::vector<OrbVoice::Event> heardByBrowser;
    // Listening started with an empty language and a browser callback is expected to end up in
    // command mode once the queue is drained.
    bridge_.voice().listen("",
                           [&](const OrbVoice::Event& event) { heardByBrowser.push_back(event); });
    platform_.queue().drain();
    ASSERT_EQ(bridge_.voice().mode(), OrbVoice::Mode::command);
    heardByBrowser.clear();
    browser_->shown = true;

    // Even though this path is refused, the shown browser is dismissed, listening stops and the
    // command is stored. Advancing 30 seconds checks that no late voice event reaches the
    // browser's callback.
    auto answer = act(Json{{"act", "go"}, {"path", "https://example.com/"}, {"then", "x"}});
    platform_.queue().advance(30);

    EXPECT_EQ(answer->error, std::string(OrbBridge::kNotAnAppPageError));
    EXPECT_EQ(browser_->dismissals, 1);
    EXPECT_EQ(bridge_.voice().mode(), OrbVoice::Mode::idle);
    EXPECT_TRUE(heardByBrowser.empty());
    EXPECT_EQ(bridge_.pendingCommand(), "x");
}

TEST_F(OrbBridgeTest, GoLeavesAHiddenBrowserAndTheListeningAlone) {
    expectOk(Json{{"act", "listen"}});
    platform_.queue().drain();

    // With the browser hidden, "go" neither dismisses it nor stops the listening that was already
    // running.
    expectOk(Json{{"act", "go"}, {"path", "doc/index.html"}});

    EXPECT_EQ(browser_->dismissals, 0);
    EXPECT_EQ(bridge_.voice().mode(), OrbVoice::Mode::command);
}

// --- Listening and speaking -------------------------------------------------------------------

TEST_F(OrbBridgeTest, VoiceEventsReachTheAskingPage) {
    auto other = shownController(std::make_shared<FakeWindowScene>());
    const auto otherScripts = scriptsOf(*other).size();

    // Events go only to the asking page, in order: listening, then partial, then final. The final
    // event comes after stopListening and the finish delay, and it carries the last partial text.
    expectOk(Json{{"act", "listen"}, {"lang", "de-CH"}});
    platform_.queue().drain();
    recognizer_.send(RecognitionResult{"hallo welt", false});
    platform_.queue().drain();
    expectOk(Json{{"act", "stopListening"}});
    platform_.queue().advance(OrbVoice::kFinishDelaySeconds);

    EXPECT_EQ(recognizer_.preparedLangs, std::vector<std::string>{"de-CH"});
    auto scripts = scriptsOf(*controller_);
    ASSERT_GE(scripts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(scripts.end() - 3, scripts.end()),
              (std::vector<std::string>{
                  voiceEventScript({{"state", "listening"}}),
                  voiceEventScript({{"state", "partial"}, {"text", "hallo welt"}}),
                  voiceEventScript({{"state", "final"}, {"text", "hallo welt"}}),
              }));
    EXPECT_EQ(scriptsOf(*other).size(), otherScripts);
}

TEST_F(OrbBridgeTest, AMistypedLanguageListensInTheCurrentLocale) {
    // A non-text language is passed to the recognizer as "", which the test name takes to mean the
    // current locale.
    expectOk(Json{{"act", "listen"}, {"lang", 12}});
    platform_.queue().drain();
    EXPECT_EQ(recognizer_.preparedLangs, std::vector<std::string>{""});
}

TEST_F(OrbBridgeTest, VoiceEventsGoNowhereOnceThePageIsGone) {
    auto leaving = shownController(std::make_shared<FakeWindowScene>());
    auto leavingView = platform_.webViewBehind(leaving->webView());
    expectOk(Json{{"act", "listen"}}, leaving.get());
    platform_.queue().drain();
    const auto scriptsBefore = leavingView->scripts().size();

    // Once the controller is released, later results reach no page, and the voice session goes
    // idle.
    leaving.reset();
    recognizer_.send(RecognitionResult{"anyone there", false});
    platform_.queue().advance(30);

    EXPECT_EQ(leavingView->scripts().size(), scriptsBefore);
    EXPECT_EQ(bridge_.voice().mode(), OrbVoice::Mode::idle);
}

struct SpeakCase {
    const char* name;
    Json body;
    std::optional<Utterance> spoken;  // none: only the stop
};

void PrintTo(const SpeakCase& row, std::ostream* out) {
    *out << row.name;
}

class OrbSpeakTest : public OrbBridgeTest, public ::testing::WithParamInterface<SpeakCase> {};

// Every "speak" stops the synthesizer first. It then speaks only when "text" is a string. The rate
// must be a number, and the whole number 1 counts, otherwise it is none. A non-string lang becomes
// "".
TEST_P(OrbSpeakTest, StopsThenSpeaksWithTheKeysThatHaveTheirType) {
    auto body = GetParam().body;
    body["act"] = "speak";
    expectOk(body);

    ASSERT_EQ(synthesizer_.calls.size(), GetParam().spoken ? 2u : 1u);
    EXPECT_TRUE(synthesizer_.calls[0].stop);
    if (!GetParam().spoken) return;
    const auto& spoken = synthesizer_.calls[1].utterance;
    EXPECT_EQ(spoken.text, GetParam().spoken->text);
    EXPECT_EQ(spoken.rate, GetParam().spoken->rate);
    EXPECT_EQ(spoken.lang, GetParam().spoken->lang);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrbSpeakTest,
    ::testing::Values(
        SpeakCase{"AllKeys", Json{{"text", "Bonjour"}, {"rate", 0.7}, {"lang", "fr-FR"}},
                  Utterance{"Bonjour", 0.7f, "fr-FR"}},
        SpeakCase{"WholeNumberRate", Json{{"text", "hi"}, {"rate", 1}}, Utterance{"hi", 1.0f, ""}},
        SpeakCase{"RateAsTextIsNone", Json{{"text", "hi"}, {"rate", "fast"}, {"lang", 3}},
                  Utterance{"hi", std::nullopt, ""}},
        SpeakCase{"NoTextOnlyStops", Json{{"rate", 0.5}}, std::nullopt},
        SpeakCase{"MistypedTextOnlyStops", Json{{"text", Json::array({"hi"})}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbBridgeTest, StopSpeakingStopsAtOnce) {
    expectOk(Json{{"act", "stopSpeaking"}});
    ASSERT_EQ(synthesizer_.calls.size(), 1u);
    EXPECT_TRUE(synthesizer_.calls[0].stop);
}

// --- Documents, windows, browser and panels ---------------------------------------------------

TEST_F(OrbBridgeTest, NewFileStartsADocumentOfANamedAppOnly) {
    const auto loadsBefore = loadsOf(*controller_).size();
    // An unknown, non-text or missing app answers "ok" but loads nothing. Only a real app, such as
    // sheets, loads its index with new=1.
    expectOk(Json{{"act", "newFile"}, {"app", "word"}});
    expectOk(Json{{"act", "newFile"}, {"app", 4}});
    expectOk(Json{{"act", "newFile"}});
    EXPECT_EQ(loadsOf(*controller_).size(), loadsBefore);

    expectOk(Json{{"act", "newFile"}, {"app", "sheets"}});
    EXPECT_EQ(loadsOf(*controller_).back(), "vxoffice://app/sheets/index.html?new=1");
}

TEST_F(OrbBridgeTest, BrowserOpensWithTheKeysThatHaveTheirType) {
    // Each key is used only when it has the right type. Otherwise url becomes "", query becomes
    // none and newTab becomes false. Each opening is tied to the controller that asked.
    expectOk(Json{{"act", "browser"}, {"url", "https://a.example/"}, {"newTab", true}});
    expectOk(Json{{"act", "browser"}, {"query", "weather"}});
    expectOk(Json{{"act", "browser"}, {"url", 1}, {"query", false}, {"newTab", "yes"}});

    ASSERT_EQ(browser_->openings.size(), 3u);
    EXPECT_EQ(browser_->openings[0].url, "https://a.example/");
    EXPECT_EQ(browser_->openings[0].query, std::nullopt);
    EXPECT_TRUE(browser_->openings[0].newTab);
    EXPECT_EQ(browser_->openings[1].url, "");
    EXPECT_EQ(browser_->openings[1].query, "weather");
    EXPECT_FALSE(browser_->openings[1].newTab);
    EXPECT_EQ(browser_->openings[2].url, "");
    EXPECT_EQ(browser_->openings[2].query, std::nullopt);
    EXPECT_FALSE(browser_->openings[2].newTab);
    for (const auto& opening : browser_->openings) EXPECT_EQ(opening.controller, controller_.get());
}

struct AiCase {
    const char* name;
    Json setting;  // null: none stored
    Json body;
    std::string shown;
};

void PrintTo(const AiCase& row, std::ostream* out) {
    *out << row.name;
}

class OrbAiTest : public OrbBridgeTest, public ::testing::WithParamInterface<AiCase> {};

// "ai" opens the browser with no url or query and then focuses a page. The body's url is used when
// it is a string. Failing that, the stored setting is used when it is https or loopback http.
// Otherwise kDefaultAiPage is used.
TEST_P(OrbAiTest, OpensTheBrowserThenTheAssistantsPage) {
    if (!GetParam().setting.is_null()) settings_.set(OrbBridge::kAiPageKey, GetParam().setting);
    auto body = GetParam().body;
    body["act"] = "ai";
    expectOk(body);

    ASSERT_EQ(browser_->openings.size(), 1u);
    EXPECT_EQ(browser_->openings[0].url, "");
    EXPECT_EQ(browser_->openings[0].query, std::nullopt);
    EXPECT_FALSE(browser_->openings[0].newTab);
    EXPECT_EQ(browser_->focusedUrls, std::vector<std::string>{GetParam().shown});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrbAiTest,
    ::testing::Values(AiCase{"Default", nullptr, Json::object(), OrbBridge::kDefaultAiPage},
                      AiCase{"Setting", "https://assistant.example/new", Json::object(),
                             "https://assistant.example/new"},
                      AiCase{"LoopbackSetting", "http://127.0.0.1:8123/chat", Json::object(),
                             "http://127.0.0.1:8123/chat"},
                      AiCase{"PlainHttpSettingIsRefused", "http://assistant.example/",
                             Json::object(), OrbBridge::kDefaultAiPage},
                      AiCase{"SettingThatIsNoTextIsRefused", 5, Json::object(),
                             OrbBridge::kDefaultAiPage},
                      AiCase{"TheBodysUrlComesFirst", "https://assistant.example/",
                             Json{{"url", "https://other.example/"}}, "https://other.example/"},
                      AiCase{"MistypedUrlTakesTheSetting", "https://assistant.example/",
                             Json{{"url", 3}}, "https://assistant.example/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbBridgeTest, AssistantAndPanelHandTheWholeBodyToThePanels) {
    // The panels receive the call name together with the unchanged body, including keys the bridge
    // does not read.
    const Json assistant{{"act", "assistant"}, {"show", "toggle"}};
    const Json panel{{"act", "panel"}, {"kind", "mail"}, {"show", true}};
    expectOk(assistant);
    expectOk(panel);

    ASSERT_EQ(panels_->requests.size(), 2u);
    EXPECT_EQ(panels_->requests[0].call, "assistant");
    EXPECT_EQ(panels_->requests[0].request, assistant);
    EXPECT_EQ(panels_->requests[1].call, "panel");
    EXPECT_EQ(panels_->requests[1].request, panel);
    for (const auto& request : panels_->requests) EXPECT_EQ(request.controller, controller_.get());
}

TEST_F(OrbBridgeTest, NewWindowAsksForAWindowFromThisScene) {
    expectOk(Json{{"act", "newWindow"}, {"path", "doc/index.html"}});
    // A non-text path asks for a window on "index.html". Every request names this controller's
    // scene as its requester.
    expectOk(Json{{"act", "newWindow"}, {"path", 9}});

    ASSERT_EQ(windows_.sceneRequests.size(), 2u);
    EXPECT_EQ(windows_.sceneRequests[0].activity, UserActivity::window("doc/index.html"));
    EXPECT_EQ(windows_.sceneRequests[1].activity, UserActivity::window("index.html"));
    for (const auto& request : windows_.sceneRequests) {
        EXPECT_EQ(request.requester.lock(), scene_);
    }
}

TEST_F(OrbBridgeTest, NewWindowWithOneWindowOnlyDoesNothing) {
    // With multiple windows turned off, or with no window requests at all, "newWindow" still
    // answers "ok" but asks for nothing.
    windows_.multipleWindows = false;
    expectOk(Json{{"act", "newWindow"}});
    context_.windows = nullptr;
    expectOk(Json{{"act", "newWindow"}});
    EXPECT_TRUE(windows_.sceneRequests.empty());
}

TEST_F(OrbBridgeTest, FullscreenTogglesThisWindowAndNeedsOne) {
    auto unshown = shownController(nullptr);
    expectOk(Json{{"act", "fullscreen"}});
    // The unshown controller has no scene, so its "fullscreen" still answers "ok" but toggles
    // nothing, leaving exactly one toggle on scene_.
    expectOk(Json{{"act", "fullscreen"}}, unshown.get());
    EXPECT_EQ(scene_->fullScreenToggles(), 1);
}

TEST_F(OrbBridgeTest, OpenFileShowsThePickerOverThisWindow) {
    expectOk(Json{{"act", "openFile"}});
    ASSERT_EQ(platform_.fakeFilePicker().requests().size(), 1u);
    EXPECT_EQ(platform_.fakeFilePicker().requests()[0].parent, &scene_->window());
}

// --- The clipboard ----------------------------------------------------------------------------

TEST_F(OrbBridgeTest, CopyPutsTheBodyOnTheClipboardWithoutPasting) {
    const auto picture = std::string(FakePasteboard::kPngSignature) + "px";
    // The image data URL is decoded back to the PNG bytes. Advancing the queue by one second shows
    // that no delayed paste follows.
    expectOk(Json{{"act", "copy"},
                  {"kind", "image"},
                  {"dataUrl", "data:image/png;base64," + base64::encode(picture)}});
    platform_.queue().advance(1);

    EXPECT_EQ(platform_.fakePasteboard().image(), picture);
    EXPECT_EQ(platform_.fakePasteboard().pastes(), 0);
}

TEST_F(OrbBridgeTest, PasteClipboardPastesAtOnce) {
    // Pastes what is already on the pasteboard without writing anything to it.
    expectOk(Json{{"act", "pasteClipboard"}});
    EXPECT_EQ(platform_.fakePasteboard().pastes(), 1);
    EXPECT_EQ(platform_.fakePasteboard().writes(), 0);
}

TEST_F(OrbBridgeTest, PasteCopiesNowAndPastesOnTheMainQueueAMomentLater) {
    auto& pasteboard = platform_.fakePasteboard();
    expectOk(Json{{"act", "paste"}, {"kind", "link"}, {"url", "https://a.example/"}});

    EXPECT_EQ(pasteboard.text(), "https://a.example/");
    platform_.queue().drain();
    EXPECT_EQ(pasteboard.pastes(), 0);
    // The paste happens between 0.07 and 0.08 seconds after the copy, not on the first drain.
    platform_.queue().advance(0.07);
    EXPECT_EQ(pasteboard.pastes(), 0);
    platform_.queue().advance(0.01);
    EXPECT_EQ(pasteboard.pastes(), 1);
}

TEST_F(OrbBridgeTest, ACallFromAnotherThreadAbortsNamingTheDispatcher) {
    if (!kThreadChecks) GTEST_SKIP() << "this build leaves the thread checks out";
    // The threadsafe death-test style is needed because the checked statement starts its own
    // thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([&] { act(Json{{"act", "pending"}}); });
            worker.join();
        },
        "handleOrb.*called off the main thread");
}

}  // namespace
}  // namespace vx::test
