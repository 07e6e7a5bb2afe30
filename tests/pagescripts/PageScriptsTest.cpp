/*
 * Checks the page scripts against the JavaScriptCore engine directly, with no page around them.
 * Each embedded script must equal its file in src/pagescripts, parse, evaluate to one function and
 * still parse once composed. The folder's scripts and the embedded list must match, and the
 * frame-relay scripts must parse as the platform composes them. Parameters and script-call
 * arguments must read back unchanged through JSON. A fixture owns one JSCContext per test, and its
 * syntaxError and evaluate helpers turn engine results into strings. The speech fixtures fake a
 * small browser global scope, install the speech script and drive it by calling __vxSpeech with
 * ids and states.
 */
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/PageScripts.h"
#include "core/ScriptCall.h"
#include "platform/gtk/FrameRelayScripts.h"
#include "platform/gtk/GObjectPtr.h"

namespace vx::page_scripts {

// Failures name the script by its file.
void PrintTo(const EmbeddedPageScript& script, std::ostream* out) {
    *out << script.file;
}

}  // namespace vx::page_scripts

namespace vx::test {
namespace {

// Read from the source tree at test time, so the embedded copies are compared with the files as
// they stand now.
const std::filesystem::path kScriptsDir = std::filesystem::path(VX_SOURCE_DIR) / "src/pagescripts";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Streams the whole file in binary mode, so line ends stay as written for the byte-for-byte
    // comparison.
    text << in.rdbuf();
    return text.str();
}

// The engine's own parser and interpreter, without a page around them.
class PageScriptTest : public ::testing::Test {
protected:
    // The engine's report of the first syntax error in `code`, or nothing when it parses.
    std::optional<std::string> syntaxError(const std::string& code, const std::string& uri) {
        // Left null on success; it is adopted below, so the exception is released on every return
        // path.
        JSCException* thrown = nullptr;
        auto result =
            jsc_context_check_syntax(context_.get(), code.data(), gssize(code.size()),
                                     JSC_CHECK_SYNTAX_MODE_SCRIPT, uri.c_str(), 1, &thrown);
        auto exception = GObjectPtr<JSCException>::adopt(thrown);
        if (result == JSC_CHECK_SYNTAX_RESULT_SUCCESS) return std::nullopt;
        // A failing result that came without an exception object still reports its result code.
        if (!exception) return "syntax error " + std::to_string(result);
        g_autofree char* report = jsc_exception_report(exception.get());
        return std::string(report);
    }

    // What `code` evaluates to, as text; an exception it throws fails the test.
    std::string evaluate(const std::string& code) {
        auto value = GObjectPtr<JSCValue>::adopt(
            jsc_context_evaluate(context_.get(), code.data(), gssize(code.size())));
        // Cleared after it is reported, so the context holds no pending exception for the rest of
        // the test.
        if (auto* exception = jsc_context_get_exception(context_.get())) {
            g_autofree char* report = jsc_exception_report(exception);
            ADD_FAILURE() << report;
            jsc_context_clear_exception(context_.get());
            // After recording the failure, the caller gets an empty string rather than a value.
            return {};
        }
        g_autofree char* text = jsc_value_to_string(value.get());
        return text ? std::string(text) : std::string();
    }

    // A fresh context for each test, so globals one test defines never reach another.
    GObjectPtr<JSCContext> context_ = GObjectPtr<JSCContext>::adopt(jsc_context_new());
};

// --- Every embedded script, as embedded and as run ------------------------------------------

class EmbeddedScriptTest : public PageScriptTest,
                           public ::testing::WithParamInterface<page_scripts::EmbeddedPageScript> {
};

TEST_P(EmbeddedScriptTest, IsTheFileByteForByte) {
    // The embedded source is compared with the file read now, so editing the file without
    // re-embedding it fails here.
    EXPECT_EQ(GetParam().source, fileText(kScriptsDir / GetParam().file));
}

TEST_P(EmbeddedScriptTest, ParsesAsWritten) {
    std::string source(GetParam().source);
    // The file name serves as the URI, so the engine's report names the script.
    EXPECT_EQ(syntaxError(source, std::string(GetParam().file)), std::nullopt);
}

TEST_P(EmbeddedScriptTest, IsOneFunctionExpression) {
    // Evaluating the bare file only makes the function: nothing of it runs outside a page.
    std::string source(GetParam().source);
    // The parentheses make the source an expression; the newline keeps a final line comment from
    // swallowing the closing parenthesis.
    EXPECT_EQ(evaluate("typeof (" + source + "\n)"), "function");
}

TEST_P(EmbeddedScriptTest, ParsesComposedWithParameters) {
    // Composed with no parameters; the composed call must still be valid syntax.
    auto composed = composePageScript(GetParam().source);
    EXPECT_EQ(syntaxError(composed, std::string(GetParam().file)), std::nullopt);
}

std::string testName(const ::testing::TestParamInfo<page_scripts::EmbeddedPageScript>& info) {
    // Test names allow only letters, digits and underscores, so e.g. "speech.js" becomes
    // "speech_js".
    std::string name(info.param.file);
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(PageScripts, EmbeddedScriptTest,
                         ::testing::ValuesIn(page_scripts::kEmbedded), testName);

TEST(PageScriptFolderTest, EveryScriptOfTheFolderIsEmbedded) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kScriptsDir)) {
        // Only .js entries directly in the folder count; subfolders are not searched.
        if (entry.path().extension() == ".js") files.push_back(entry.path().filename());
    }
    std::vector<std::string> embedded;
    for (const auto& script : page_scripts::kEmbedded) embedded.emplace_back(script.file);
    std::sort(files.begin(), files.end());
    std::sort(embedded.begin(), embedded.end());
    // Guards against two empty lists comparing equal and passing.
    EXPECT_FALSE(embedded.empty());
    EXPECT_EQ(embedded, files);
}

// --- The scripts as the platform composes them ------------------------------------------------

struct ComposedCase {
    std::string name;
    std::string script;
};

void PrintTo(const ComposedCase& composed, std::ostream* out) {
    *out << composed.name;
}

class ComposedScriptTest : public PageScriptTest,
                           public ::testing::WithParamInterface<ComposedCase> {};

TEST_P(ComposedScriptTest, Parses) {
    // On failure the message carries the whole composed script, so the log shows what was parsed.
    EXPECT_EQ(syntaxError(GetParam().script, GetParam().name), std::nullopt) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    FrameRelay, ComposedScriptTest,
    ::testing::Values(ComposedCase{"PageShim", frame_relay::pageShimScript({"vx", "vxFullscreen"})},
                      ComposedCase{"PageShimWithoutNames", frame_relay::pageShimScript({})},
                      ComposedCase{"Relay", frame_relay::relayScript()},
                      ComposedCase{"WorldFramer",
                                   frame_relay::worldFramerScript({"vxOrb", "vxDrop"})}),
    [](const auto& info) { return info.param.name; });

// --- Parameters -------------------------------------------------------------------------------

TEST_F(PageScriptTest, ParametersReachTheScriptAsTheyWere) {
    // Texts that would end a string, a comment or the call if they were pasted into the source.
    Json parameters = {{"quotes", "\"'`\\"},
                       {"lines", "a\nb\r\nc\u2028d\u2029e"},
                       {"closers", "*/ }) ); // </script>"},
                       {"number", 5000},
                       {"flag", true},
                       {"names", {"vx", "vx-orb"}},
                       {"nested", {{"empty", Json::object()}, {"none", nullptr}}}};

    auto echoed =
        evaluate(composePageScript("(parameters) => JSON.stringify(parameters)", parameters));

    // Comparing parsed values rather than text makes the check independent of how JSON.stringify
    // escapes or spaces its output.
    EXPECT_EQ(parseJson(echoed), parameters);
}

TEST_F(PageScriptTest, ScriptsWithoutParametersGetAnEmptyObject) {
    // Omitted parameters arrive as an empty object, so the function gets "{}" rather than
    // undefined.
    EXPECT_EQ(evaluate(composePageScript("(parameters) => JSON.stringify(parameters)")), "{}");
}

TEST_F(PageScriptTest, ALineCommentEndingTheFileLeavesTheCallWhole) {
    auto script =
        composePageScript("(parameters) => parameters.value // the last line", {{"value", 7}});

    EXPECT_EQ(syntaxError(script, "comment.js"), std::nullopt);
    // Evaluating to 7 shows the value arrived and the trailing comment did not cut off the call.
    EXPECT_EQ(evaluate(script), "7");
}

// --- The Orb's settings, handed to the page ---------------------------------------------------

TEST_F(PageScriptTest, TheOrbGetsTheWholeSettingsObject) {
    const Json settings = {{"face", "orb"}, {"lang", "de \"CH\" </script>"}, {"speakBack", true}};
    evaluate(
        "var window = globalThis; var received = [];"
        "window.vxOrb = {applySettings: function (s) { received.push(s); }};");

    // The quotes and the </script> in lang test how scriptCall escapes its argument into the
    // call's source.
    evaluate(scriptCall("vxOrb.applySettings", {settings}));

    // Exactly one call arrived, carrying the settings object whole rather than field by field.
    EXPECT_EQ(parseJson(evaluate("JSON.stringify(received)")), Json::array({settings}));
}

TEST_F(PageScriptTest, AScriptCallsArgumentsReadBackAsWritten) {
    // "x\xff" is not valid UTF-8, and the path contains </script>; both must survive being written
    // into the call.
    const Json value = {{"path", "a/b</script>"}, {"broken", std::string("x\xff")}, {"n", 1.5}};
    evaluate("var window = globalThis; var got = null; window.take = function (v) { got = v; };");

    evaluate(scriptCall("take", {value}));

    auto expected = value;
    // The invalid byte reads back as U+FFFD, while the path and the number 1.5 read back
    // unchanged.
    expected["broken"] = "x\uFFFD";
    EXPECT_EQ(parseJson(evaluate("JSON.stringify(got)")), expected);
}

TEST_F(PageScriptTest, APageWithoutTheOrbIgnoresItsSettings) {
    evaluate("var window = globalThis;");
    // evaluate fails the test on an exception.
    evaluate(scriptCall("vxOrb.applySettings", {Json{{"face", "orb"}}}));
}

// --- Web Speech recognition for pages without it ----------------------------------------------

// A page's globals in miniature: events, a user activation, timers run by the test, and the
// "vxSpeech" handler recording what the page posts.
class PageSpeechScriptTest : public PageScriptTest {
protected:
    // Every test starts from these globals: setTimeout only queues, so runTimers fires callbacks
    // on demand; events dispatch synchronously; the page language is "fr"; and every message sent
    // to the vxSpeech handler lands in posted.
    void SetUp() override {
        evaluate(
            "var window = globalThis; var posted = []; var timers = []; var fired = [];"
            "function setTimeout(f) { timers.push(f); }"
            "function runTimers() { var t = timers; timers = []; t.forEach((f) => f()); }"
            "class EventTarget { constructor() { this.l = {}; }"
            "  addEventListener(t, f) { (this.l[t] = this.l[t] || []).push(f); }"
            "  dispatchEvent(e) { (this.l[e.type] || []).forEach(function (f) { f(e); }); } }"
            "class Event { constructor(t) { this.type = t; } }"
            "class DOMException extends Error { constructor(m, n) { super(m); this.name = n; } }"
            "var navigator = {userActivation: {isActive: true}};"
            "var document = {documentElement: {lang: 'fr'}};"
            "window.webkit = {messageHandlers: {vxSpeech: {postMessage: function (m) {"
            "  posted.push(m); }}}};");
    }
    // Composes the embedded speech script with no parameters and runs it against the fake globals.
    void install() { evaluate(composePageScript(page_scripts::kPageSpeech)); }
    // A recognition `r` that records the types of the events it fires, and its results' texts.
    void makeRecognition(const std::string& setup = {}) {
        // `setup` runs after construction and before the listeners are added, e.g. to set
        // continuous. Each result event records every transcript, marked "!" when final and "?"
        // when interim.
        evaluate("var r = new SpeechRecognition();" + setup +
                 "['start','end','result','error','audiostart','audioend'].forEach(function (t) {"
                 "  r.addEventListener(t, function (e) { fired.push(t === 'result' ?"
                 "    Array.from({length: e.results.length}, function (_, i) {"
                 "      return e.results[i][0].transcript + (e.results[i].isFinal ? '!' : '?'); })"
                 "      .join(',') : t === 'error' ? 'error:' + e.error : t); }); });");
    }
    Json json(const std::string& expression) {
        // Round-trips through JSON so tests compare values; an unparsable result gives a default
        // Json.
        return parseJson(evaluate("JSON.stringify(" + expression + ")")).value_or(Json());
    }
};

TEST_F(PageSpeechScriptTest, APageWithItsOwnRecognitionKeepsIt) {
    evaluate("window.webkitSpeechRecognition = function Native() {};");
    install();
    // Both undefined: the script defined no SpeechRecognition and set no __vxSpeechShim marker.
    EXPECT_EQ(evaluate("typeof window.SpeechRecognition + ' ' + window.__vxSpeechShim"),
              "undefined undefined");
}

TEST_F(PageSpeechScriptTest, AContinuousRecognitionCarriesItsEarlierFinalTexts) {
    install();
    makeRecognition("r.continuous = true; r.interimResults = true;");
    evaluate("r.start()");
    // The first start posts id 1 with the document's language.
    EXPECT_EQ(json("posted"), Json::parse(R"([{"act":"start","id":1,"lang":"fr"}])"));
    evaluate("__vxSpeech(1, {state: 'listening'}); __vxSpeech(1, {state: 'final', text: 'one'});");
    // The native listening ended; the page's recognition goes on under the next id.
    EXPECT_EQ(json("posted[1]"), Json::parse(R"({"act":"start","id":2,"lang":"fr"})"));
    // The final text under the old id 1 is dropped: "late" appears in no fired result.
    evaluate(
        "__vxSpeech(2, {state: 'partial', text: 'tw'});"
        "__vxSpeech(1, {state: 'final', text: 'late'});"
        "__vxSpeech(2, {state: 'final', text: 'two'});");
    evaluate("r.stop()");
    evaluate("__vxSpeech(3, {state: 'end'})");
    EXPECT_EQ(json("posted[3]"), Json::parse(R"({"act":"stop","id":3})"));
    evaluate("__vxSpeech(3, {state: 'end'})");
    // Each result event carries every text so far: "one!" stays ahead of the interim "tw?" and
    // then of the final "two!".
    EXPECT_EQ(json("fired"), Json::parse(R"(["start","audiostart","one!","one!,tw?","one!,two!",
                                             "audioend","end"])"));
}

// How a continuous recognition's next native listening ends, after its first ended with a final
// text: an end without any listening is a refused start, after which the recognition ends once
// rather than starting again.
struct ContinuationCase {
    const char* name;
    const char* events;  // given to the continuation, id 2
    const char* posted;  // every message the page posted
    const char* fired;
};

class PageSpeechContinuationTest : public PageSpeechScriptTest,
                                   public ::testing::WithParamInterface<ContinuationCase> {};

TEST_P(PageSpeechContinuationTest, ARefusedContinuationEndsTheRecognitionOnce) {
    install();
    makeRecognition("r.continuous = true;");
    evaluate(
        "r.start(); __vxSpeech(1, {state: 'listening'});"
        "__vxSpeech(1, {state: 'final', text: 'one'});");
    // Runs the case's events for id 2, the continuation the page posted after the final "one".
    evaluate(GetParam().events);
    EXPECT_EQ(json("posted"), Json::parse(GetParam().posted));
    EXPECT_EQ(json("fired"), Json::parse(GetParam().fired));
}

// Refused: an end without listening ends the recognition once. HeardNothing: listening and then an
// end posts id 3 and fires no end. Failed: an unavailable-language error is reported as
// audio-capture before the recognition ends.
INSTANTIATE_TEST_SUITE_P(
    Continuations, PageSpeechContinuationTest,
    ::testing::Values(
        ContinuationCase{
            "Refused", "__vxSpeech(2, {state: 'end'});",
            R"([{"act":"start","id":1,"lang":"fr"},{"act":"start","id":2,"lang":"fr"}])",
            R"(["start","audiostart","one!","audioend","end"])"},
        ContinuationCase{"HeardNothing",
                         "__vxSpeech(2, {state: 'listening'}); __vxSpeech(2, {state: 'end'});",
                         R"([{"act":"start","id":1,"lang":"fr"},{"act":"start","id":2,"lang":"fr"},
                             {"act":"start","id":3,"lang":"fr"}])",
                         R"(["start","audiostart","one!"])"},
        ContinuationCase{
            "Failed",
            "__vxSpeech(2, {state: 'error', error: 'Speech recognition isn\\'t "
            "available for this language right now.'});",
            R"([{"act":"start","id":1,"lang":"fr"},{"act":"start","id":2,"lang":"fr"}])",
            R"(["start","audiostart","one!","error:audio-capture","audioend","end"])"}),
    [](const ::testing::TestParamInfo<ContinuationCase>& info) { return info.param.name; });

TEST_F(PageSpeechScriptTest, AStartWithoutAClickIsRefusedWithoutAMessage) {
    install();
    makeRecognition();
    // runTimers runs whatever the refused start queued before posted and fired are checked.
    evaluate("navigator.userActivation.isActive = false; r.start(); runTimers();");
    EXPECT_EQ(json("posted"), Json::array());
    EXPECT_EQ(json("fired"), Json::parse(R"(["error:not-allowed","end"])"));
}

TEST_F(PageSpeechScriptTest, AStartWhileRunningThrowsAndErrorsEndTheRecognition) {
    install();
    makeRecognition();
    evaluate("r.start()");
    // The second start throws synchronously, with the name and message of an InvalidStateError.
    EXPECT_EQ(evaluate("(function () { try { r.start(); return 'none'; }"
                       " catch (e) { return e.name + ': ' + e.message; } })()"),
              "InvalidStateError: Speech recognition is already started");
    // The microphone-off message is reported as not-allowed, followed by audioend and end.
    evaluate("__vxSpeech(1, {state: 'error', error: 'The MICROPHONE is off for VX Office.'})");
    EXPECT_EQ(json("fired"), Json::parse(R"(["error:not-allowed","audioend","end"])"));
}

}  // namespace
}  // namespace vx::test
