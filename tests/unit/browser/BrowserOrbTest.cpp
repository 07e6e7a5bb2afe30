/*
 * Tests what a browser tab's Orb script gets back from the host when it posts on the "orb" channel
 * in the Orb content world, and how the page-speech channel drives the shared voice.
 * BrowserOrbTest restores three saved tabs with the middle one current. It delivers JSON bodies to
 * a tab's fake web view and inspects the returned ReplyCapture: how many answers came, and the
 * value or the error. The cases cover refused bodies, capabilities, Library writes, choosing a tab
 * by number, new tabs, downloads and acts that need the host window. They also cover full screen,
 * voice routing, the rules for starting and restarting speech, screenshots, saved links, clippings
 * and picture fetches. Timing is driven by advancing the platform queue and the manual clock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "BrowserFixture.h"
#include "content/DocStore.h"
#include "core/Files.h"
#include "fakes/FakePdfEngine.h"
#include "services/PageSpeech.h"

namespace vx::test {
namespace {

using Browser = BrowserViewController;

// The three saved tabs, at positions 0, 1 and 2.
constexpr const char* kA = "https://a.example/";
constexpr const char* kB = "https://b.example/";
constexpr const char* kC = "https://c.example/";

class BrowserOrbTest : public BrowserFixture {
protected:
    void openThreeTabs() {
        // Saves the three addresses with index 1 selected before opening, so tests start with
        // position 1 current.
        saveTabs(Json::array({kA, kB, kC}), 1);
        openBrowser();
    }
    // What the Orb script of the tab at `position` posts to "orb", in its own world.
    std::shared_ptr<ReplyCapture> post(const Json& body, std::size_t position = 1) {
        // Delivered as a main-frame message from the sending tab's page, in the Orb world; by
        // default the sender is the current tab at position 1.
        return page(position).deliverMessage("orb", body, FrameInfo{true, kB, "https://b.example"},
                                             BrowserOpener::kOrbWorld);
    }
    std::shared_ptr<ReplyCapture> browserAct(Json body) {
        // Sets op after the caller's fields, so any op in the given body is replaced.
        body["op"] = "browser";
        return post(body);
    }
    std::shared_ptr<ReplyCapture> orbAct(Json body) {
        body["op"] = "orb";
        return post(body);
    }
};

// --- Bodies and calls the dispatcher refuses ---------------------------------------------------

struct RefusalCase {
    const char* name;
    Json body;
    const char* error;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& row) {
    return out << row.name;
}

class BrowserOrbRefusalTest : public BrowserOrbTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BrowserOrbRefusalTest, AnswersOnceWithTheError) {
    openThreeTabs();
    // Posts the row's body as is, without a forced op, so malformed bodies reach the dispatcher.
    auto answer = post(GetParam().body);
    platform_.queue().drain();
    // A refused body is answered exactly once, even after all posted work has run, and the current
    // tab stays.
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->error, std::string(GetParam().error));
    EXPECT_EQ(currentPosition(), 1u);
}

// Non-object bodies and a missing or non-text op are malformed. Op names match case-sensitively,
// so "Caps" is unknown. db calls are limited to the items store and to certain acts. A download
// needs a web address.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BrowserOrbRefusalTest,
    ::testing::Values(
        RefusalCase{"AString", Json("caps"), Browser::kBadMessageError},
        RefusalCase{"AnEmptyObject", Json::object(), Browser::kBadMessageError},
        RefusalCase{"NoOp", Json{{"act", "tabs"}}, Browser::kBadMessageError},
        RefusalCase{"AnOpThatIsNoText", Json{{"op", 3}}, Browser::kBadMessageError},
        RefusalCase{"AnArray", Json::array({"op", "caps"}), Browser::kBadMessageError},
        RefusalCase{"AnUnknownOp", Json{{"op", "exec"}}, Browser::kUnknownCallError},
        RefusalCase{"AnOpInOtherCase", Json{{"op", "Caps"}}, Browser::kUnknownCallError},
        RefusalCase{"AnUnknownBrowserAct", Json{{"op", "browser"}, {"act", "dance"}},
                    Browser::kUnknownBrowserCallError},
        RefusalCase{"ABrowserActThatIsNoText", Json{{"op", "browser"}, {"act", 1}},
                    Browser::kUnknownBrowserCallError},
        RefusalCase{"AnOrbActOfTheSuitePagesOnly", Json{{"op", "orb"}, {"act", "pending"}},
                    OrbBridge::kUnknownActError},
        RefusalCase{"AStoreOutsideTheLibrary",
                    Json{{"op", "db"}, {"act", "put"}, {"store", "docs"}, {"key", "k"}},
                    Browser::kNotAllowedError},
        RefusalCase{"AnActOutsideTheLibrary",
                    Json{{"op", "db"}, {"act", "del"}, {"store", "items"}, {"key", "k"}},
                    Browser::kNotAllowedError},
        RefusalCase{"NoStore", Json{{"op", "db"}, {"act", "all"}}, Browser::kNotAllowedError},
        RefusalCase{"ADownloadOfNoWebAddress",
                    Json{{"op", "browser"}, {"act", "download"}, {"url", "ftp://a.example/f"}},
                    Browser::kNothingToDownloadError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserOrbTest, CapsNameWhatTheBrowserOffers) {
    openThreeTabs();
    auto answer = post(Json{{"op", "caps"}});
    // The answer is exactly these four flags, each true.
    EXPECT_EQ(answer->value,
              (Json{{"orb", true}, {"video", true}, {"browser", true}, {"web", true}}));
}

TEST_F(BrowserOrbTest, LibraryWritesGoToTheOrbStoreWhateverAppTheBodyNames) {
    openThreeTabs();
    // The body names the doc app, yet the item must land in the Orb store and not the doc store.
    auto answer = post(Json{{"op", "db"},
                            {"act", "put"},
                            {"store", "items"},
                            {"app", "doc"},
                            {"key", "x1"},
                            {"json", R"({"id":"x1"})"}});
    // The write answers asynchronously; runUntil reports whether the predicate became true while
    // the queue ran.
    ASSERT_TRUE(platform_.queue().runUntil([&] { return answer->answers > 0; }));
    // On failure the error text is streamed into the test output.
    EXPECT_FALSE(answer->error) << *answer->error;
    EXPECT_TRUE(controller_->store()->get(OfficeApp::orb, "items", "x1"));
    EXPECT_FALSE(controller_->store()->get(OfficeApp::doc, "items", "x1"));
}

// --- Tab numbers ----------------------------------------------------------------------------

struct TabNumberCase {
    const char* name;
    // When empty, the body carries no n field at all.
    std::optional<Json> n;
    // Zero-based position expected to become current.
    std::optional<std::size_t> selected;  // none: refused, the current tab stays
    const char* error = nullptr;
};

std::ostream& operator<<(std::ostream& out, const TabNumberCase& row) {
    return out << row.name;
}

class BrowserTabNumberTest : public BrowserOrbTest,
                             public ::testing::WithParamInterface<TabNumberCase> {};

TEST_P(BrowserTabNumberTest, SelectsThatTabOrSaysThereIsNone) {
    openThreeTabs();
    Json body{{"act", "tab"}};
    // Adds n only for rows that give one, so "Absent" sends a body with no n.
    if (GetParam().n) body["n"] = *GetParam().n;
    auto answer = browserAct(body);
    EXPECT_EQ(answer->answers, 1);
    if (GetParam().selected) {
        EXPECT_EQ(answer->value, Json("ok"));
        EXPECT_EQ(currentPosition(), *GetParam().selected);
    } else {
        EXPECT_EQ(answer->error, std::string(GetParam().error));
        EXPECT_EQ(currentPosition(), 1u);
    }
}

// n counts from 1 and -1 means the last tab; an absent or non-numeric n selects the first. Whole
// floats count, so 3.0 is tab 3. Other values are refused with the number printed as a double,
// e.g. 18446744073709551615 prints as 1.8446744073709552e+19.
INSTANTIATE_TEST_SUITE_P(
    Numbers, BrowserTabNumberTest,
    ::testing::Values(TabNumberCase{"Absent", std::nullopt, 0},
                      TabNumberCase{"NoNumber", Json("3"), 0}, TabNumberCase{"First", Json(1), 0},
                      TabNumberCase{"Last", Json(3), 2},
                      TabNumberCase{"WholeAsFloat", Json(3.0), 2},
                      TabNumberCase{"MinusOneIsTheLast", Json(-1), 2},
                      TabNumberCase{"Zero", Json(0), std::nullopt, "There's no tab 0"},
                      TabNumberCase{"PastTheLast", Json(4), std::nullopt, "There's no tab 4"},
                      TabNumberCase{"OtherNegative", Json(-2), std::nullopt, "There's no tab -2"},
                      TabNumberCase{"Fractional", Json(1.5), std::nullopt, "There's no tab 1.5"},
                      TabNumberCase{"Huge", Json(1e300), std::nullopt, "There's no tab 1e+300"},
                      TabNumberCase{"HugeWhole", Json(18446744073709551615u), std::nullopt,
                                    "There's no tab 1.8446744073709552e+19"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserOrbTest, TabsListsEveryTabInStripOrder) {
    openThreeTabs();
    page(0).changeTitle("Site A");
    auto answer = browserAct(Json{{"act", "tabs"}});
    ASSERT_TRUE(answer->value);
    ASSERT_EQ(answer->value->size(), 3u);
    EXPECT_EQ((*answer->value)[0],
              (Json{{"n", 1}, {"title", "Site A"}, {"url", kA}, {"current", false}}));
    EXPECT_EQ((*answer->value)[1], (Json{{"n", 2}, {"title", ""}, {"url", kB}, {"current", true}}));
}

TEST_F(BrowserOrbTest, NewTabSearchesTypedWordsAndOpensTheNewTabPageWithoutAnAddress) {
    openThreeTabs();
    // Words that are not an address become a search on kSearch, with the space percent-encoded as
    // %20.
    browserAct(Json{{"act", "newTab"}, {"url", "two words"}});
    EXPECT_EQ(browser().tabs().size(), 4u);
    EXPECT_EQ(currentPage().loads().back().url, std::string(kSearch) + "?q=two%20words");
    // An empty url opens the new tab page, which is loaded as HTML rather than an address.
    browserAct(Json{{"act", "newTab"}, {"url", ""}});
    EXPECT_EQ(browser().tabs().size(), 5u);
    EXPECT_EQ(currentPage().htmlLoads().size(), 1u);
}

TEST_F(BrowserOrbTest, DownloadTakesTheCurrentAddressAndNothingOnTheNewTabPage) {
    openThreeTabs();
    auto answer = browserAct(Json{{"act", "download"}});
    EXPECT_EQ(answer->value, Json("ok"));
    // With no url given, the current tab's address kB is downloaded on its own view.
    EXPECT_EQ(currentPage().downloads(), std::vector<std::string>{kB});
    EXPECT_EQ(view().toastText().find(Browser::kDownloadingToast) != std::string::npos, true);

    browserAct(Json{{"act", "newTab"}});
    // The new tab page has no address, so the download is refused and nothing starts.
    answer = browserAct(Json{{"act", "download"}});
    EXPECT_EQ(answer->error, std::string(Browser::kNothingToDownloadError));
    EXPECT_TRUE(currentPage().downloads().empty());
}

// --- The host's window ----------------------------------------------------------------------

TEST_F(BrowserOrbTest, ActsThatNeedTheWindowSayItIsClosingOnceItHasGone) {
    openThreeTabs();
    auto& tabPage = page(1);
    // Keeps the browser alive after the controller that hosts it is released.
    auto kept = browser().shared_from_this();
    controller_.reset();
    // Acts that need the host window answer kWindowClosingError once the controller is gone.
    for (const char* act : {"go", "newFile", "openFile", "fullscreen", "newWindow"}) {
        auto answer = tabPage.deliverMessage("orb", Json{{"op", "orb"}, {"act", act}}, {},
                                             BrowserOpener::kOrbWorld);
        EXPECT_EQ(answer->error, std::string(Browser::kWindowClosingError)) << act;
    }
    // These acts still answer ok without the host window.
    for (const char* act : {"copy", "paste", "assistant", "panel"}) {
        auto answer = tabPage.deliverMessage("orb", Json{{"op", "orb"}, {"act", act}}, {},
                                             BrowserOpener::kOrbWorld);
        EXPECT_EQ(answer->value, Json("ok")) << act;
    }
    kept.reset();
    // With the last owner gone, even caps answers that the browser is closed.
    auto late = tabPage.deliverMessage("orb", Json{{"op", "caps"}}, {}, BrowserOpener::kOrbWorld);
    EXPECT_EQ(late->error, std::string(Browser::kBrowserClosedError));
}

TEST_F(BrowserOrbTest, GoLeavesTheBrowserAndTheHostLoadsThePage) {
    // Loads the host's view first, so there is a host page for go to load.
    controller_->loadView();
    openThreeTabs();
    auto answer = orbAct(Json{{"act", "go"}, {"path", "sheets/index.html"}});
    EXPECT_EQ(answer->value, Json("ok"));
    // go hides the browser, and the host view loads an address containing the requested path.
    EXPECT_FALSE(browser().isShown());
    auto& hostPage = *platform_.webViewBehind(controller_->webView());
    EXPECT_NE(hostPage.loads().back().url.find("sheets/index.html"), std::string::npos);
}

TEST_F(BrowserOrbTest, AiFocusesTheTabOfTheAssistantSite) {
    // The assistant site is kA, already open at position 0, so ai selects that tab instead of
    // opening one.
    settings_.set(OrbBridge::kAiPageKey, kA);
    openThreeTabs();
    EXPECT_EQ(orbAct(Json{{"act", "ai"}})->value, Json("ok"));
    EXPECT_EQ(currentPosition(), 0u);
    EXPECT_EQ(browser().tabs().size(), 3u);
}

// --- Full screen and the voice of each tab ---------------------------------------------------

TEST_F(BrowserOrbTest, OnlyTheCurrentTabsMainFrameTakesThePageFullScreen) {
    openThreeTabs();
    // A message from a tab that is not current is ignored.
    page(0).deliverMessage("vxFullscreen", Json{{"on", true}});
    EXPECT_FALSE(browser().isPageFull());
    // An inner frame of the current tab is ignored too; the first FrameInfo field marks the main
    // frame.
    page(1).deliverMessage("vxFullscreen", Json{{"on", true}}, FrameInfo{false, kB, kB});
    EXPECT_FALSE(browser().isPageFull());
    // Only the current tab's main frame, sent with the default frame info, turns full screen on.
    page(1).deliverMessage("vxFullscreen", Json{{"on", true}});
    EXPECT_TRUE(browser().isPageFull());
}

TEST_F(BrowserOrbTest, VoiceEventsGoToTheOrbOfTheTabThatListens) {
    openThreeTabs();
    // The tab at position 2, not the current one, asks to listen.
    EXPECT_EQ(post(Json{{"op", "orb"}, {"act", "listen"}}, 2)->value, Json("ok"));
    platform_.queue().drain();
    // True when the page ran a script mentioning vxOrbVoice in the Orb world.
    auto delivered = [](FakeWebView& tabPage) {
        for (const auto& script : tabPage.scripts()) {
            if (script.source.find("vxOrbVoice") != std::string::npos &&
                script.world == BrowserOpener::kOrbWorld) {
                return true;
            }
        }
        return false;
    };
    // Voice events reach the tab that asked to listen and not the current tab.
    EXPECT_TRUE(delivered(page(2)));
    EXPECT_FALSE(delivered(page(1)));
}

// --- Page speech ----------------------------------------------------------------------------

class BrowserSpeechTest : public BrowserOrbTest {
protected:
    // A message of the page at `position`; `activated`: posted right after a click.
    std::shared_ptr<ReplyCapture> speech(std::size_t position, Json body, bool mainFrame = true,
                                         bool activated = true) {
        // Speech messages arrive on the page-speech handler in the page's own world, from a frame
        // at kA.
        return page(position).deliverMessage(PageSpeech::kHandlerName, std::move(body),
                                             FrameInfo{mainFrame, kA, kA, activated});
    }
    // Moves time on in small steps, as a running main loop would, until the voice is idle.
    void runUntilIdle() {
        // At most 400 steps of 0.1 seconds, 40 seconds of queue time; the assertion fails if the
        // voice is still busy.
        for (int step = 0; step < 400 && orb_.voice().mode() != OrbVoice::Mode::idle; ++step) {
            platform_.queue().advance(0.1);
        }
        ASSERT_EQ(orb_.voice().mode(), OrbVoice::Mode::idle);
    }
    static bool ended(FakeWebView& tabPage, int id) {
        // Compares whole scripts, so only the exact end delivery for this id matches.
        const auto wanted = PageSpeech::deliveryScript(id, Json{{"state", "end"}});
        for (const auto& source : tabPage.scriptSources()) {
            if (source == wanted) return true;
        }
        return false;
    }
};

TEST_F(BrowserSpeechTest, BodiesWithoutANumericIdOrFromInnerFramesStartNothing) {
    openThreeTabs();
    // Rejected in turn: a body without an id, a text id, a bare string and an unknown act.
    for (const auto& body : {Json{{"act", "start"}}, Json{{"act", "start"}, {"id", "1"}},
                             Json("start"), Json{{"act", "begin"}, {"id", 1}}}) {
        speech(0, body);
    }
    // A well-formed start from an inner frame is refused as well.
    speech(0, Json{{"act", "start"}, {"id", 1}}, false);
    platform_.queue().drain();
    EXPECT_TRUE(recognizer_.recognitions.empty());
    EXPECT_EQ(orb_.voice().mode(), OrbVoice::Mode::idle);
}

TEST_F(BrowserSpeechTest, AbortFromAnotherTabEndsItsOwnPageButNotTheListening) {
    openThreeTabs();
    speech(0, Json{{"act", "start"}, {"id", 1}, {"lang", "en-US"}});
    platform_.queue().drain();
    // A clicked start from tab 0 puts the voice in command mode with the requested language.
    ASSERT_EQ(orb_.voice().mode(), OrbVoice::Mode::command);
    EXPECT_EQ(recognizer_.preparedLangs.back(), "en-US");

    // Tab 2 never started; its stop and abort for id 4 still answer its page with an end.
    speech(2, Json{{"act", "stop"}, {"id", 4}});
    speech(2, Json{{"act", "abort"}, {"id", 4}});
    platform_.queue().drain();
    EXPECT_TRUE(ended(page(2), 4));
    // Another tab's abort leaves tab 0's listening running.
    EXPECT_EQ(orb_.voice().mode(), OrbVoice::Mode::command);

    // The listening tab's own abort ends its page and returns the voice to idle.
    speech(0, Json{{"act", "abort"}, {"id", 1}});
    platform_.queue().drain();
    EXPECT_TRUE(ended(page(0), 1));
    EXPECT_EQ(orb_.voice().mode(), OrbVoice::Mode::idle);
}

TEST_F(BrowserSpeechTest, AStartWithoutALanguageTakesTheOrbsSetting) {
    // An empty lang falls back to the lang in the Orb settings.
    settings_.set("vx.orb.settings", Json{{"lang", "de-DE"}});
    openThreeTabs();
    speech(1, Json{{"act", "start"}, {"id", 1}, {"lang", ""}});
    platform_.queue().drain();
    ASSERT_FALSE(recognizer_.preparedLangs.empty());
    EXPECT_EQ(recognizer_.preparedLangs.back(), "de-DE");
}

TEST_F(BrowserSpeechTest, AStartWithoutAUserActivationIsAnsweredWithTheEndAndStartsNothing) {
    openThreeTabs();
    // A start posted without a user activation is answered with an end at once.
    speech(1, Json{{"act", "start"}, {"id", 1}}, true, false);
    platform_.queue().drain();
    EXPECT_TRUE(ended(page(1), 1));
    EXPECT_TRUE(recognizer_.preparedLangs.empty());
    EXPECT_EQ(orb_.voice().mode(), OrbVoice::Mode::idle);
}

// How the first, clicked recognition of tab 0 ended, and who starts again without a click.
struct RestartCase {
    const char* name;
    // How the first recognition ended: a scripted final text, silence, an error, or a stop sent by
    // the page.
    enum class Ending { finalText, silence, error, pageStop } ending;
    // Position of the tab that then sends the unclicked start.
    std::size_t restartingTab;
    // Queue seconds that pass after the voice goes idle, before that start.
    double secondsLater;
    // Whether the unclicked start is accepted and listening resumes.
    bool taken;
};

std::ostream& operator<<(std::ostream& out, const RestartCase& row) {
    return out << row.name;
}

class BrowserSpeechRestartTest : public BrowserSpeechTest,
                                 public ::testing::WithParamInterface<RestartCase> {};

TEST_P(BrowserSpeechRestartTest, OnlyTheListeningTabRightAfterItsOwnEndMayStartWithoutAClick) {
    using Ending = RestartCase::Ending;
    const auto& row = GetParam();
    openThreeTabs();
    if (row.ending == Ending::finalText) {
        // Only the final-text ending scripts a result, half a second in.
        recognizer_.script = {{0.5, RecognitionResult{"hello", false}}};
    }
    // An error ending is produced by refusing the microphone.
    recognizer_.microphoneGranted = row.ending != Ending::error;
    speech(0, Json{{"act", "start"}, {"id", 1}});
    platform_.queue().drain();
    if (row.ending == Ending::pageStop) speech(0, Json{{"act", "stop"}, {"id", 1}});
    runUntilIdle();
    // Restores the microphone and clears the script, so an accepted restart can listen.
    recognizer_.microphoneGranted = true;
    recognizer_.script.clear();
    platform_.queue().advance(row.secondsLater);

    // The second start, id 2, is posted without a click.
    speech(row.restartingTab, Json{{"act", "start"}, {"id", 2}}, true, false);
    platform_.queue().drain();
    EXPECT_EQ(orb_.voice().mode() == OrbVoice::Mode::command, row.taken);
    // A refused restart is answered with an end for id 2; an accepted one is not.
    EXPECT_EQ(ended(page(row.restartingTab), 2), !row.taken);
}

// The same tab may restart without a click after a final text or silence, even 3 seconds later. It
// may not once kRestartSeconds has passed, from another tab, after an error, or after the page
// stopped listening itself.
INSTANTIATE_TEST_SUITE_P(
    Endings, BrowserSpeechRestartTest,
    ::testing::Values(RestartCase{"AfterItsFinalText", RestartCase::Ending::finalText, 0, 0, true},
                      RestartCase{"AfterItsSilentEnd", RestartCase::Ending::silence, 0, 0, true},
                      RestartCase{"AFewSecondsLater", RestartCase::Ending::silence, 0, 3, true},
                      RestartCase{"OnceTheMomentHasPassed", RestartCase::Ending::finalText, 0,
                                  PageSpeech::kRestartSeconds + 0.5, false},
                      RestartCase{"FromAnotherTab", RestartCase::Ending::finalText, 2, 0, false},
                      RestartCase{"AfterAnError", RestartCase::Ending::error, 0, 0, false},
                      RestartCase{"AfterThePageStoppedIt", RestartCase::Ending::pageStop, 0, 0,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserSpeechTest, ARestartWithoutAClickIsTakenOnce) {
    openThreeTabs();
    speech(0, Json{{"act", "start"}, {"id", 1}});
    platform_.queue().drain();
    runUntilIdle();
    speech(0, Json{{"act", "start"}, {"id", 2}}, true, false);
    platform_.queue().drain();
    ASSERT_EQ(orb_.voice().mode(), OrbVoice::Mode::command);
    // Counts listenings after the accepted restart, to show the next start prepares none.
    const auto listenings = recognizer_.preparedLangs.size();

    // A second unclicked start, id 3, is refused with an end, while id 2 keeps listening unended.
    speech(0, Json{{"act", "start"}, {"id", 3}}, true, false);
    platform_.queue().drain();
    EXPECT_TRUE(ended(page(0), 3));
    EXPECT_EQ(recognizer_.preparedLangs.size(), listenings);
    EXPECT_FALSE(ended(page(0), 2));
}

// --- Library capture ------------------------------------------------------------------------

TEST_F(BrowserOrbTest, AScreenshotOfTheVisibleAreaIsCopiedAndSavedWithItsTopic) {
    openThreeTabs();
    currentPage().changeTitle("Site B");
    for (const auto& [topic, topicId] :
         {std::pair{Json(""), "unclassified"}, std::pair{Json("trips"), "trips"}}) {
        auto answer = browserAct(Json{{"act", "screenshot"}, {"topic", topic}});
        auto& script = currentPage().scripts().back();
        // Answers the page script with the visible area; the capture then asks for exactly that
        // rectangle.
        script.done(ScriptResult::success(Json{{"x", 0}, {"y", 300}, {"w", 800}, {"h", 600}}));
        EXPECT_EQ(currentPage().capturedAreas().back(), (Rect{0, 300, 800, 600}));
        // Answers the snapshot, after which the picture is copied, the item stored and the reply
        // sent.
        currentPage().answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(
            std::make_shared<FakePagePicture>(Rect{0, 300, 800, 600})));
        ASSERT_TRUE(answer->value && answer->value->is_string());
        const auto id = answer->value->get<std::string>();
        // The reply is the stored item's id, which begins with 's'.
        EXPECT_EQ(id[0], 's');
        auto item = controller_->store()->get(OfficeApp::orb, "items", id);
        ASSERT_TRUE(item);
        EXPECT_EQ((*item)["topicId"], topicId);
        // The item's title is "Screenshot: " plus the page title, and pageUrl is the current tab's
        // address.
        EXPECT_EQ((*item)["title"], "Screenshot: Site B");
        EXPECT_EQ((*item)["pageUrl"], kB);
        EXPECT_TRUE(platform_.fakePasteboard().image());
        EXPECT_NE(view().toastText().find("Screenshot saved"), std::string::npos);
    }
}

TEST_F(BrowserOrbTest, AScreenshotWhoseCaptureFailsRepliesTheReason) {
    openThreeTabs();
    auto answer = browserAct(Json{{"act", "screenshot"}});
    currentPage().scripts().back().done(
        ScriptResult::success(Json{{"x", 0}, {"y", 0}, {"w", 800}, {"h", 600}}));
    // A failed snapshot's message becomes the single error reply, and nothing is copied.
    currentPage().answerSnapshot(
        Result<std::shared_ptr<const PagePicture>>::failure("The view went away"));
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->error, std::string("The view went away"));
    EXPECT_FALSE(platform_.fakePasteboard().image());
}

TEST_F(BrowserOrbTest, ASavedLinkRecordsThePageThatOfferedIt) {
    openThreeTabs();
    // Saved from tab 0, so its pageUrl is kA.
    browser().saveLinkToLibrary("https://x.example/a", page(0));
    // A link's id is the time alone.
    platform_.manualClock().advanceMs(1);
    browserAct(Json{{"act", "newTab"}});
    // Saved from the new tab page, which has no address, so its pageUrl is "".
    browser().saveLinkToLibrary("https://x.example/b", currentPage());
    auto folder = controller_->store()->folder(OfficeApp::orb, "items");
    ASSERT_TRUE(folder);
    std::map<std::string, std::string> pages;
    // Maps each stored item's url to its pageUrl; the clock step above keeps the two ids, and so
    // the two files, apart.
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        auto record = parseJson(*readWholeFile(entry.path()));
        pages[(*record)["url"]] = (*record)["pageUrl"];
    }
    EXPECT_EQ(pages, (std::map<std::string, std::string>{{"https://x.example/a", kA},
                                                         {"https://x.example/b", ""}}));
    EXPECT_NE(view().toastText().find("Link saved to the Library"), std::string::npos);
}

TEST_F(BrowserOrbTest, AClippingBecomesADocumentOpenedInTheEditor) {
    controller_->loadView();
    openThreeTabs();
    // A non-text text and an images field that is not a list still produce a document.
    auto answer = orbAct(Json{{"act", "newDoc"}, {"title", "A & B"}, {"text", 7}, {"images", "x"}});
    ASSERT_TRUE(platform_.queue().runUntil([&] { return answer->answers > 0; }));
    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_FALSE(browser().isShown());
    auto& hostPage = *platform_.webViewBehind(controller_->webView());
    const auto& url = hostPage.loads().back().url;
    // The host loads the editor with the new document's id as a query parameter; the id is read
    // back from that address.
    const auto at = url.find("doc/editor.html?id=");
    ASSERT_NE(at, std::string::npos);
    const auto id = url.substr(at + std::string("doc/editor.html?id=").size());
    auto document = controller_->store()->get(OfficeApp::doc, "docs", id);
    ASSERT_TRUE(document);
    // The name keeps the raw title, while the html holds it HTML-escaped in an h1.
    EXPECT_EQ((*document)["name"], "A & B");
    EXPECT_EQ((*document)["html"], "<h1>A &amp; B</h1>");
}

// --- Pictures for the Orb -------------------------------------------------------------------

struct FetchCase {
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    std::optional<std::string> value;
    std::optional<std::string> error;
};

std::ostream& operator<<(std::ostream& out, const FetchCase& row) {
    return out << row.name;
}

class BrowserFetchTest : public BrowserOrbTest, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(BrowserFetchTest, AnswersADataUrlOrWhyNot) {
    openThreeTabs();
    auto answer = post(Json{{"op", "fetch"}, {"url", "https://pictures.example/p"}});
    auto& http = platform_.fakeHttpClient();
    ASSERT_EQ(http.requests().size(), 1u);
    // The request carries only a Referer header, set to the sending tab's address kB.
    EXPECT_EQ(http.requests()[0].headers,
              (std::vector<std::pair<std::string, std::string>>{{"Referer", kB}}));
    // Answers request 0 with the row's status, body and content type; the reply arrives
    // synchronously.
    http.respond(0, GetParam().status, GetParam().body, GetParam().contentType);
    EXPECT_EQ(answer->answers, 1);
    if (GetParam().value) {
        EXPECT_EQ(answer->value, Json(*GetParam().value));
    } else {
        EXPECT_EQ(answer->error, GetParam().error);
    }
}

// An image type loses its parameters, and the body is sent base64-encoded in a data URL. The
// octet-stream row answers as image/png. HTML or an untyped body that is not a picture is refused,
// an empty image passes, and a 20 MiB body is too big.
INSTANTIATE_TEST_SUITE_P(
    Answers, BrowserFetchTest,
    ::testing::Values(
        FetchCase{"ATypeWithAParameter", 200, "abc", "image/webp; q=1",
                  "data:image/webp;base64,YWJj", std::nullopt},
        FetchCase{"APictureSentAsBytes", 200, "PICTURE", "application/octet-stream",
                  "data:image/png;base64,UElDVFVSRQ==", std::nullopt},
        FetchCase{"BytesThatAreNoPicture", 200, "<html>", "text/html", std::nullopt,
                  "Not a picture"},
        FetchCase{"NoTypeAndNoPicture", 200, "abc", "", std::nullopt, "Not a picture"},
        FetchCase{"AnEmptyPicture", 200, "", "image/png", "data:image/png;base64,", std::nullopt},
        FetchCase{"TwentyMebibytes", 200, std::string(20 * 1024 * 1024, 'x'), "image/png",
                  std::nullopt, "Too big"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserOrbTest, FetchAnswersDataUrlsAndRefusesOtherSchemesWithoutARequest) {
    openThreeTabs();
    // A data URL is answered unchanged, without any request.
    EXPECT_EQ(post(Json{{"op", "fetch"}, {"url", "data:image/gif;base64,R0lG"}})->value,
              Json("data:image/gif;base64,R0lG"));
    // Other schemes, an empty url, an address without a scheme and a file URL are all refused, as
    // is a body with no url.
    for (const char* url :
         {"ftp://a.example/p.png", "", "pictures.example/p.png", "file:///etc/passwd"}) {
        EXPECT_EQ(post(Json{{"op", "fetch"}, {"url", url}})->error,
                  std::string("Not a picture link"))
            << url;
    }
    EXPECT_EQ(post(Json{{"op", "fetch"}})->error, std::string("Not a picture link"));
    // None of these reached the HTTP client.
    EXPECT_TRUE(platform_.fakeHttpClient().requests().empty());
}

TEST_F(BrowserOrbTest, AFetchThatFailsRepliesTheTransportError) {
    openThreeTabs();
    auto answer = post(Json{{"op", "fetch"}, {"url", "http://pictures.example/p"}});
    // The transport's failure message is passed on as the reply's error.
    platform_.fakeHttpClient().fail(0, "Could not connect");
    EXPECT_EQ(answer->error, std::string("Could not connect"));
}

}  // namespace
}  // namespace vx::test
