// The Orb on a real page: what it shows, and which acts of the op "orb" it asks for. The settings
// act is the program's own; the other acts are recorded here and answered "ok".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BridgeFixture.h"
#include "services/OrbSettings.h"
#include "webhost/AppContext.h"
#include "webhost/BridgeCall.h"
#include "webhost/PageServices.h"
#include "webhost/WebViewController.h"

namespace vx::e2e {
namespace {

// Adds the op field every Orb act carries, so expected acts compare equal to what the page sends.
Json orbAct(Json fields) {
    fields["op"] = "orb";
    return fields;
}

class OrbPageTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Replaces the Orb's page service before any page opens, so every call the Orb page makes
        // lands here.
        context->pageServices.orb = [this](BridgeCall call) {
            // A call without an act member compares as the empty string and falls through to
            // recording.
            const auto act = stringMember(call.body, "act").value_or("");
            if (act == "settings") {
                call.reply.value(handleOrbSettings(call.controller.context(), call.body));
                return;
            }
            if (act == "pending") {
                // std::exchange hands out the stored command and empties it, so only the first
                // pending request after a load gets it and it runs once.
                call.reply.value(std::exchange(pending, ""));
                return;
            }
            // Settings and pending requests return before this line, so they never appear in acts.
            acts.push_back(call.body);
            // An act named in failingAct is still recorded before it is refused with the failure
            // text.
            if (act == failingAct) {
                call.reply.error(failure);
            } else {
                call.reply.value("ok");
            }
        };
    }

    void openPage() { open("test/orb.html", "window.vxOrb && document.getElementById('vx-orb')"); }

    Json js(const std::string& script) {
        auto evaluated = evaluate(*controller->webView(), script);
        EXPECT_FALSE(evaluated.error) << script << ": " << evaluated.error.value_or("");
        return evaluated.result.value_or(Json());
    }
    std::string text(const std::string& selector) {
        return js("__orbText(" + Json(selector).dump() + ")").get<std::string>();
    }
    bool shown(const std::string& selector) {
        // Comparing to true makes anything else, including the null of a failed evaluation, count
        // as hidden.
        return js("__orbShown(" + Json(selector).dump() + ")") == Json(true);
    }

    // Runs a phrase as the command box would and returns the Orb's answer.
    std::string run(const std::string& phrase) {
        // The answer arrives through a promise, so it is parked in window.__answer, reset first so
        // an earlier answer is not read; the trailing true keeps the promise itself out of the
        // evaluation's result.
        js("window.__answer = undefined; vxOrb.run(" + Json(phrase).dump() +
           ").then((answer) => { window.__answer = answer; }); true");
        EXPECT_TRUE(waitForScript("window.__answer !== undefined")) << phrase;
        return js("window.__answer").get<std::string>();
    }

    // The acts asked for so far, and none from now on.
    std::vector<Json> takeActs() { return std::exchange(acts, {}); }

    // Bodies of the recorded acts, in the order the page asked for them.
    std::vector<Json> acts;
    // Answer to the next pending request; set before openPage to hand a command to the page.
    std::string pending;
    // Act the handler refuses, with failure as the reason; both are set before openPage.
    std::string failingAct;
    std::string failure;
};

// One row: the phrase typed, the acts it must ask for in order, and the answer shown.
struct PhraseCase {
    const char* phrase;
    std::vector<Json> acts;
    const char* answer;
};

TEST_F(OrbPageTest, PlainPhrasesBecomeTheBridgesActs) {
    const std::vector<PhraseCase> cases{
        {"Open Spreadsheet.",
         {orbAct({{"act", "go"}, {"path", "sheets/index.html"}})},
         "Opening Spreadsheet."},
        {"open   the  library",
         {orbAct({{"act", "go"}, {"path", "orb/index.html"}})},
         "Opening Library."},
        {"open files", {orbAct({{"act", "go"}, {"path", "files/index.html"}})}, "Opening Files."},
        // Not the Files app.
        {"open a file", {orbAct({{"act", "openFile"}})}, "Choose a file."},
        {"new document", {orbAct({{"act", "newFile"}, {"app", "doc"}})}, "New Document."},
        {"Create a presentation",
         {orbAct({{"act", "newFile"}, {"app", "slides"}})},
         "New Presentation."},
        // Not a new document of an app named "window".
        {"new window", {orbAct({{"act", "newWindow"}})}, "New window."},
        {"browser", {orbAct({{"act", "browser"}})}, "Opening the browser."},
        // The query keeps its case, and "for" is no part of it.
        {"search for Blue Whales",
         {orbAct({{"act", "browser"}, {"query", "Blue Whales"}})},
         "Searching for Blue Whales."},
        {"open https://example.org/Path?q=1",
         {orbAct({{"act", "browser"}, {"url", "https://example.org/Path?q=1"}})},
         "Opening https://example.org/Path?q=1."},
        // The main menu's Notes item.
        {"my notes", {orbAct({{"act", "go"}, {"path", "doc/index.html"}})}, "Opening your notes."},
        {"home", {orbAct({{"act", "go"}, {"path", "index.html"}})}, "Going home."},
        {"say Good Morning",
         {orbAct({{"act", "speak"}, {"text", "Good Morning"}})},
         "Good Morning"},
        {"fly me to the moon", {}, "Not understood: \u201cfly me to the moon\u201d"},
        {"open the garden", {}, "Not understood: \u201copen the garden\u201d"},
    };
    openPage();
    // Drops the acts asked for while the page loaded, so each row sees only its own.
    takeActs();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.phrase);
        EXPECT_EQ(run(row.phrase), row.answer);
        EXPECT_EQ(takeActs(), row.acts);
        // Understood or not, each answer shows as the toast.
        EXPECT_TRUE(shown(".toast"));
        EXPECT_EQ(text(".toast"), row.answer);
    }
    // Nothing to run: no act, and nothing shown.
    js("vxOrb.toast('before'); true");
    EXPECT_EQ(run("  \n "), "");
    EXPECT_TRUE(takeActs().empty());
    // The toast set just before still reads before, so the blank run put up no toast of its own.
    EXPECT_EQ(text(".toast"), "before");
}

TEST_F(OrbPageTest, AnActTheBridgeRefusesIsShownWithItsReason) {
    // Set before the page opens, so the handler refuses the first go act; the page puts Could not
    // do that: before the reason.
    failingAct = "go";
    failure = "Not a page of the app";
    openPage();
    EXPECT_EQ(run("open sheets"), "Could not do that: Not a page of the app");
    EXPECT_EQ(text(".toast"), "Could not do that: Not a page of the app");
}

TEST_F(OrbPageTest, ACommandHandedOnByTheLastPageRunsOnceTheNextPageHasLoaded) {
    // The page asks for a pending command once it has loaded; here it gets Open Spreadsheet and
    // runs it without any call from the test.
    pending = "Open Spreadsheet";
    openPage();
    // Waited for rather than read at once, since the command runs after load in the page's own
    // time.
    ASSERT_TRUE(waitFor([&] { return !acts.empty(); }, 10));
    EXPECT_EQ(takeActs(),
              std::vector<Json>{orbAct({{"act", "go"}, {"path", "sheets/index.html"}})});
}

TEST_F(OrbPageTest, TheCommandBoxRunsWhatIsTypedAndEscClosesIt) {
    openPage();
    takeActs();
    js("vxOrb.command(); true");
    EXPECT_TRUE(shown(".command"));
    // Compared with the active element of the field's own root node, so the check holds even if
    // the box lives in a shadow root.
    EXPECT_EQ(js("__orb('.command input') === __orb('.command input').getRootNode().activeElement"),
              Json(true))
        << "the box's field has no keyboard focus";
    EXPECT_EQ(text(".command .hint"), "Enter runs it. Esc closes. Ctrl+K opens this box.");

    // requestSubmit fires the form's submit handling as Enter would, where form.submit() would
    // skip it.
    js("__orb('.command input').value = 'new presentation'; __orb('.command "
       "form').requestSubmit(); "
       "true");
    // The box closes at once, before the act's answer comes back.
    EXPECT_FALSE(shown(".command"));
    ASSERT_TRUE(waitForScript("__orbShown('.toast')"));
    EXPECT_EQ(text(".toast"), "New Presentation.");
    EXPECT_EQ(takeActs(), std::vector<Json>{orbAct({{"act", "newFile"}, {"app", "slides"}})});

    // Opened again, it starts empty; Esc closes it without running anything.
    js("vxOrb.command(); true");
    EXPECT_EQ(js("__orb('.command input').value"), Json(""));
    js("__press('Escape'); true");
    EXPECT_FALSE(shown(".command"));
    EXPECT_TRUE(takeActs().empty());
}

TEST_F(OrbPageTest, TheVoiceOverlayShowsTheWordsAndRunsAndSpeaksTheFinalOnes) {
    openPage();
    // speakBack makes the Orb add a speak act with its answer, carrying the language set here.
    js("vxOrb.applySettings({speakBack: true, lang: 'en-GB'}); true");
    takeActs();

    js("vxOrbVoice({state: 'listening'}); true");
    EXPECT_TRUE(shown(".voice"));
    EXPECT_EQ(text(".voice .state"), "Listening\u2026");
    EXPECT_EQ(text(".voice .words"), "");
    js("vxOrbVoice({state: 'partial', text: 'open spread'}); true");
    EXPECT_EQ(text(".voice .words"), "open spread");
    // vxOrbVoice feeds the overlay the events the bridge would send: partial words only show,
    // final words are also run.
    js("vxOrbVoice({state: 'final', text: 'open spreadsheet'}); true");
    // Running the final words is asynchronous, so the wait is for the answer line.
    ASSERT_TRUE(waitForScript("__orbText('.voice .answer') !== ''"));
    EXPECT_EQ(text(".voice .state"), "Heard");
    EXPECT_EQ(text(".voice .words"), "open spreadsheet");
    EXPECT_EQ(text(".voice .answer"), "Opening Spreadsheet.");
    // The speak act follows the go act, so both are waited for before comparing.
    ASSERT_TRUE(waitFor([&] { return acts.size() >= 2; }, 10));
    EXPECT_EQ(takeActs(),
              (std::vector<Json>{
                  orbAct({{"act", "go"}, {"path", "sheets/index.html"}}),
                  orbAct({{"act", "speak"}, {"text", "Opening Spreadsheet."}, {"lang", "en-GB"}}),
              }));
    // Its answer given, the overlay goes by itself.
    EXPECT_TRUE(waitForScript("!__orbShown('.voice')", 10));
}

// One way a listening ends: the events fed to vxOrbVoice in order, the state and words the overlay
// shows after, and the acts asked for.
struct VoiceCase {
    const char* name;
    Json events;
    const char* state;
    const char* words;
    std::vector<Json> acts;
};

TEST_F(OrbPageTest, EachWayAListeningEndsShowsInTheOverlay) {
    // The page keeps its default settings, so final words are not spoken back; an unknown state
    // leaves the last shown state in place.
    const std::vector<VoiceCase> cases{
        {"final words, not spoken back",
         Json::array({{{"state", "listening"}}, {{"state", "final"}, {"text", "new document"}}}),
         "Heard",
         "new document",
         {orbAct({{"act", "newFile"}, {"app", "doc"}})}},
        {"nothing heard",
         Json::array({{{"state", "listening"}}, {{"state", "end"}}}),
         "Didn't catch that",
         "",
         {}},
        {"no microphone",
         Json::array({{{"state", "error"}, {"error", "The microphone could not be started."}}}),
         "Can't listen",
         "The microphone could not be started.",
         {}},
        // A final without words is shown as it came and runs nothing.
        {"empty final",
         Json::array({{{"state", "listening"}}, {{"state", "final"}, {"text", ""}}}),
         "Heard",
         "",
         {}},
        {"unknown state",
         Json::array({{{"state", "listening"}}, {{"state", "sleeping"}}}),
         "Listening\u2026",
         "",
         {}},
    };
    openPage();
    takeActs();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // closePanels first, so no overlay or answer from the row before is seen; the events go in
        // as a script array literal.
        js("vxOrb.closePanels(); for (const event of " + row.events.dump() +
           ") vxOrbVoice(event); true");
        EXPECT_TRUE(shown(".voice"));
        EXPECT_EQ(text(".voice .state"), row.state);
        EXPECT_EQ(text(".voice .words"), row.words);
        // Gives any act time to reach the handler, so an empty list means none was asked for.
        pause(0.3);
        EXPECT_EQ(takeActs(), row.acts);
    }
}

TEST_F(OrbPageTest, ClosingTheOverlayWhileListeningStopsItAndDropsTheWords) {
    openPage();
    takeActs();
    // listen asks the bridge for the listen act; the event then stands in for the bridge's reply.
    js("vxOrb.listen(); vxOrbVoice({state: 'listening'}); true");
    js("__press('Escape'); true");
    EXPECT_FALSE(shown(".voice"));
    // A final arriving after the close is dropped: no overlay comes back and no go act is asked
    // for.
    js("vxOrbVoice({state: 'final', text: 'open spreadsheet'}); true");
    pause(0.3);
    EXPECT_FALSE(shown(".voice"));
    EXPECT_EQ(takeActs(),
              (std::vector<Json>{orbAct({{"act", "listen"}}), orbAct({{"act", "stopListening"}})}));
}

TEST_F(OrbPageTest, AListeningTheBridgeRefusesShowsWhy) {
    failingAct = "listen";
    failure = "Unknown orb call";
    openPage();
    // The set language travels in the listen act, and the refusal's reason shows in place of
    // words.
    js("vxOrb.applySettings({lang: 'de-CH'}); vxOrb.listen(); true");
    ASSERT_TRUE(waitForScript("__orbText('.voice .state') === \"Can't listen\""));
    EXPECT_EQ(text(".voice .words"), "Unknown orb call");
    EXPECT_EQ(acts.back(), orbAct({{"act", "listen"}, {"lang", "de-CH"}}));
}

TEST_F(OrbPageTest, TheSettingsSheetShowsTheStoredSettingsAndSavesTheChanges) {
    // Stored before the page opens; pins are kept as JSON text, not as an array.
    saveOrbSettings(*settings, {{"face", "analog"}, {"pins", R"(["open library"])"}});
    openPage();
    js("vxOrbOpenSettings({}); true");
    EXPECT_TRUE(shown(".sheet"));
    ASSERT_TRUE(waitForScript("__orb('.sheet [name=face]').value === 'analog'"));
    // textContent runs the pin's phrase and its Remove button together.
    EXPECT_EQ(js("__orb('.sheet ul').textContent"), Json("open libraryRemove"));

    // The language is typed with spaces, which saving trims to de-CH; Remove takes the only pin
    // out, leaving the stored text [].
    js("__choose('shortcut', 'f5'); __choose('speakBack', true); __choose('lang', ' de-CH ');"
       "__click('.sheet li', 'Remove');"
       "__orb('.sheet form').requestSubmit(); true");
    ASSERT_TRUE(waitForScript("!__orbShown('.sheet')"));
    const auto stored = orbSettings(*settings);
    EXPECT_EQ(stored["shortcut"], "f5");
    EXPECT_EQ(stored["speakBack"], true);
    EXPECT_EQ(stored["lang"], "de-CH");
    // The face, not touched in the sheet, keeps its stored value.
    EXPECT_EQ(stored["face"], "analog");
    EXPECT_EQ(stored["pins"], "[]");
    EXPECT_EQ(text(".toast"), "Orb settings saved.");
    // The page's Orb took the saved settings: its button names the new key.
    EXPECT_EQ(js("__orb('.orb-button').title"), Json("Orb: F5"));
    EXPECT_EQ(js("vxOrb.settings().shortcut"), Json("f5"));

    // Tab at either end of the open sheet wraps around inside it.
    js("vxOrbOpenSettings({}); __orb('.sheet [type=submit]').focus(); __press('Tab'); true");
    // Tab from Save, the last control, lands on the first, the field named button.
    EXPECT_EQ(js("__orb('.sheet').getRootNode().activeElement.name"), Json("button"));
    js("__press('Tab', true); true");
    // Shift+Tab from there goes back to Save.
    EXPECT_EQ(js("__orb('.sheet').getRootNode().activeElement.textContent"), Json("Save"));

    // Esc closes the sheet without saving.
    js("vxOrbOpenSettings({}); true");
    // Waits for the reopened sheet to show the stored f5 before changing it.
    ASSERT_TRUE(waitForScript("__orb('.sheet [name=shortcut]').value === 'f5'"));
    js("__choose('shortcut', 'cmd-j'); __press('Escape'); true");
    EXPECT_FALSE(shown(".sheet"));
    pause(0.3);
    // After a pause the store still holds f5, not cmd-j.
    EXPECT_EQ(orbSettings(*settings)["shortcut"], "f5");
}

TEST_F(OrbPageTest, PinningFromTheCommandBoxKeepsEachPhraseOnceAndTheNewestEight) {
    // Eight pins fill the dock. Worked through: pinning p3 moves it to the end, still eight;
    // pinning open library makes nine, so p1, the oldest, goes.
    const Json eight = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
    saveOrbSettings(*settings, {{"pins", eight.dump()}});
    openPage();
    ASSERT_TRUE(waitForScript("__orb('.dock').children.length === 8"));
    // Types `typed` into the command box and pins it; the stored pins after.
    const auto pin = [&](const std::string& typed, const std::string& phrase) {
        js("vxOrb.command(); __orb('.command input').value = " + Json(typed).dump() +
           "; __click('.command', 'Pin'); true");
        EXPECT_TRUE(waitForScript("__orbText('.toast') === " + Json("Pinned: " + phrase).dump()));
        // The stored pins are JSON text, parsed here; unparsable text gives null so the comparison
        // fails instead of throwing.
        return parseJson(orbSettings(*settings)["pins"].get<std::string>()).value_or(Json());
    };
    // Pinned again, a phrase moves to the end instead of standing twice.
    EXPECT_EQ(pin("p3", "p3"), Json({"p1", "p2", "p4", "p5", "p6", "p7", "p8", "p3"}));
    // A ninth phrase lets the oldest go.
    EXPECT_EQ(pin("  open library ", "open library"),
              Json({"p2", "p4", "p5", "p6", "p7", "p8", "p3", "open library"}));
    EXPECT_EQ(js("__orb('.dock').lastChild.textContent"), Json("open library"));
    // Nothing typed: nothing pinned.
    js("vxOrb.command(); __orb('.command input').value = ' '; __click('.command', 'Pin'); true");
    EXPECT_EQ(text(".toast"), "Type a command to pin.");
}

// How the page must look under one settings object: corner shown, small button, kind of face, and
// the dock's texts.
struct LookCase {
    const char* name;
    Json settings;
    bool cornerShown;
    bool small;
    const char* face;  // "text", "svg" or "none"
    Json dock;         // the dock's buttons, none when the dock is hidden
};

TEST_F(OrbPageTest, TheButtonFaceAndDockFollowTheSettings) {
    // The rows run on one page and each applySettings stands alone: after small button the next
    // row expects a full-size button again. Pins that are neither strings nor phrase objects, and
    // blank ones, stay off the dock; pins that do not parse give no dock.
    const std::vector<LookCase> cases{
        {"defaults", Json::object(), true, false, "text", nullptr},
        {"hidden button", {{"button", "hidden"}}, false, false, "text", nullptr},
        {"small button", {{"button", "small"}}, true, true, "none", nullptr},
        {"analog face", {{"face", "analog"}}, true, false, "svg", nullptr},
        {"orb face", {{"face", "orb"}}, true, false, "none", nullptr},
        {"pins on the dock",
         {{"pins", R"(["open library", {"phrase": "new document"}, 7, " "])"}},
         true,
         false,
         "text",
         Json::array({"open library", "new document"})},
        {"hidden dock",
         {{"pins", R"(["open library"])"}, {"dock", "hidden"}},
         true,
         false,
         "text",
         nullptr},
        {"pins that are no list", {{"pins", "[not json"}}, true, false, "text", nullptr},
    };
    openPage();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        js("vxOrb.applySettings(" + row.settings.dump() + "); true");
        EXPECT_EQ(js("!__orb('.corner').hidden"), Json(row.cornerShown));
        EXPECT_EQ(js("__orb('.orb-button').classList.contains('small')"), Json(row.small));
        // svg when the button draws a picture, text when it has words, none otherwise.
        const auto face =
            js("__orb('.orb-button svg') ? 'svg' : (__orbText('.orb-button') ? 'text' : 'none')");
        EXPECT_EQ(face, Json(row.face));
        // null when the dock is hidden, matching the rows' nullptr.
        const auto dock =
            js("__orbShown('.dock') ? [...__orb('.dock').children].map((b) => b.textContent) "
               ": null");
        EXPECT_EQ(dock, row.dock);
    }

    // A pinned command runs from the dock.
    js("vxOrb.applySettings({pins: '[\"open library\"]'}); true");
    takeActs();
    js("__orb('.dock button').click(); true");
    // The dock button runs its phrase as run would, so it asks for the same go act as open the
    // library.
    ASSERT_TRUE(waitFor([&] { return !acts.empty(); }, 10));
    EXPECT_EQ(takeActs(), std::vector<Json>{orbAct({{"act", "go"}, {"path", "orb/index.html"}})});

    // Hidden for the page's immersive view: no button, no open panel; back afterwards.
    js("vxOrb.applySettings({}); vxOrb.command(); vxOrb.setHidden(true); true");
    EXPECT_FALSE(shown(".corner"));
    EXPECT_FALSE(shown(".command"));
    js("vxOrb.setHidden(false); true");
    EXPECT_TRUE(shown(".corner"));
}

// In DOM MouseEvent numbers 1 is the middle button, 3 and 4 the back and forward side buttons.
struct MouseCase {
    const char* setting;
    int button;          // of the DOM's MouseEvent
    const char* target;  // where the button is released
    bool opens;
};

TEST_F(OrbPageTest, TheMouseTriggerOpensTheCommandBoxOffLinksAndFields) {
    // middle opens on plain page areas but not over links or fields; side answers to 3 and 4 only;
    // off never opens.
    const std::vector<MouseCase> cases{
        {"middle", 1, "document.body", true},
        {"middle", 1, "document.getElementById('link')", false},
        {"middle", 1, "document.getElementById('field')", false},
        {"middle", 3, "document.body", false},
        {"side", 3, "document.body", true},
        {"side", 4, "document.body", true},
        {"side", 1, "document.body", false},
        {"off", 1, "document.body", false},
    };
    openPage();
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.setting) + " button " + std::to_string(row.button) + " on " +
                     row.target);
        // Each row closes panels and sets its mouse setting first; the synthetic mouseup bubbles
        // so a listener above the target sees it.
        js("vxOrb.closePanels(); vxOrb.applySettings({mouse: '" + std::string(row.setting) +
           "'}); " + row.target + ".dispatchEvent(new MouseEvent('mouseup', {button: " +
           std::to_string(row.button) + ", bubbles: true})); true");
        EXPECT_EQ(shown(".command"), row.opens);
    }
}

}  // namespace
}  // namespace vx::e2e
