/*
 * Tests OrbVoice, which starts a speech recognition on request and turns its results into events
 * whose state is listening, partial, final, end or error. Everything runs on a manual clock and
 * main queue, so timers fire only when the fixture advances time in 100 ms steps. Each event is
 * stamped with the milliseconds since its listen. The timeline table scripts what the fake
 * recognizer hears and checks every event time and when the audio ends. The other tests cover a
 * second listen, stops during each of the start's four answers, start failures, and answers that
 * arrive after the service is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fakes/FakeSpeechRecognizer.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"
#include "services/OrbVoice.h"

namespace vx {
namespace {

using test::FakeSpeechRecognizer;
using Event = OrbVoice::Event;

// An event and when it came, in milliseconds after the listen.
struct Timed {
    // Milliseconds on the manual clock since the listen; the defaulted == lets whole event lists
    // be compared.
    std::int64_t atMs;
    Event event;
    bool operator==(const Timed&) const = default;
};

// Lets gtest print a mismatching event with its time and every key and value.
std::ostream& operator<<(std::ostream& out, const Timed& timed) {
    out << timed.atMs << "ms {";
    for (const auto& [key, value] : timed.event) out << key << ": " << value << "; ";
    return out << "}";
}

Event listening() {
    return {{"state", "listening"}};
}
Event partial(const std::string& text) {
    return {{"state", "partial"}, {"text", text}};
}
Event final(const std::string& text) {
    return {{"state", "final"}, {"text", text}};
}
Event end() {
    return {{"state", "end"}};
}
Event error(const std::string& message) {
    return {{"state", "error"}, {"error", message}};
}

// Builds a result that is final only when asked. A script entry of nullopt instead stands for a
// recognition error, as the error rows use.
RecognitionUpdate heard(const std::string& text, bool isFinal = false) {
    return RecognitionResult{text, isFinal};
}

class VoiceFixture : public ::testing::Test {
protected:
    // Starts a listening whose events land in `events`, timed from now.
    void listen(std::vector<Timed>& events, const std::string& lang = "") {
        const std::int64_t startMs = clock_.nowMs();
        // Each event is stamped against the start time captured here. The sink holds the vector by
        // reference, so that vector must outlive the listening.
        voice_->listen(lang, [this, &events, startMs](const Event& event) {
            events.push_back({clock_.nowMs() - startMs, event});
        });
        // Draining runs the start's queued answers now, so with a recognizer that answers at once,
        // listening arrives at 0 ms.
        queue_.drain();
    }
    // Moves time on in 100 ms steps, as a running main loop would.
    void advance(double seconds) {
        // lround keeps the step count exact: advance(0.5) is 5 steps and advance(30) is 300.
        for (int step = 0; step < std::lround(seconds * 10); ++step) queue_.advance(0.1);
    }
    // at() throws for an index with no recognition yet, instead of reading past the list.
    const FakeSpeechRecognizer::Recognition& recognition(std::size_t index = 0) {
        return *recognizer_.recognitions.at(index);
    }

    // Declaration order is construction order: the queue needs the clock, the recognizer needs the
    // queue, and voice_ needs both.
    test::ManualClock clock_;
    test::ManualMainQueue queue_{clock_};
    FakeSpeechRecognizer recognizer_{queue_};
    std::shared_ptr<OrbVoice> voice_ = OrbVoice::make(queue_, recognizer_);
};

// One listening from its start to its end, with what the recognizer hears on the manual clock.
struct TimelineCase {
    std::string name;
    std::vector<FakeSpeechRecognizer::Scripted> script;
    // Seconds after the audio ends at which the fake sends its own final result. When empty it
    // never does, and the end then comes 1.2 s after the audio ends, as the silence row shows
    // (7000 to 8200 ms).
    std::optional<double> finalAfterEndAudio;
    // Second at which stop(false) is called.
    std::optional<double> gracefulStopAt;
    std::vector<Timed> expected;
    // The first 100 ms step at which the fake reports its audio ended.
    std::int64_t audioEndsAtMs;
};

std::ostream& operator<<(std::ostream& out, const TimelineCase& c) {
    return out << c.name;
}

// Word k is heard at k − 0.5 seconds with all words so far: "w1" at 0.5 s, then "w1 w2" at 1.5 s.
std::vector<FakeSpeechRecognizer::Scripted> wordEverySecond(int words) {
    std::vector<FakeSpeechRecognizer::Scripted> script;
    std::string text;
    for (int word = 1; word <= words; ++word) {
        text += (word > 1 ? " w" : "w") + std::to_string(word);
        script.push_back({word - 0.5, heard(text)});
    }
    return script;
}

// The events those words should give: listening at 0, then each partial at its word's time, 500,
// 1500 and so on.
std::vector<Timed> partialsEverySecond(int words) {
    std::vector<Timed> events{{0, listening()}};
    for (const auto& entry : wordEverySecond(words)) {
        events.push_back({std::llround(entry.atSeconds * 1000), partial(entry.update->text)});
    }
    return events;
}

std::vector<Timed> then(std::vector<Timed> events, Timed last) {
    events.push_back(std::move(last));
    return events;
}

// The full text after count words, used as the expected final.
std::string words(int count) {
    return wordEverySecond(count).back().update->text;
}

class VoiceTimeline : public VoiceFixture, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(VoiceTimeline, GivesItsEventsAtTheirTimes) {
    const TimelineCase& c = GetParam();
    recognizer_.script = c.script;
    recognizer_.finalAfterEndAudio = c.finalAfterEndAudio;
    std::vector<Timed> events;
    listen(events);
    std::optional<std::int64_t> audioEndedMs;
    // Stepping for 40 s outlasts every row, so each listening has ended and its timers have fired
    // before the checks.
    for (int step = 1; step <= 400; ++step) {
        queue_.advance(0.1);
        // The stop comes right after the step that reaches gracefulStopAt, step 20 for 2.0 s.
        if (c.gracefulStopAt && step == std::lround(*c.gracefulStopAt * 10)) voice_->stop(false);
        // Only the first step is kept, so the value is a multiple of 100.
        if (!audioEndedMs && recognition().audioEnded) audioEndedMs = step * 100;
    }
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(audioEndedMs, c.audioEndsAtMs);
    // Whatever the ending, the recognition is cancelled, the voice is idle and no timer is left.
    EXPECT_TRUE(recognition().cancelled);
    EXPECT_EQ(voice_->mode(), OrbVoice::Mode::idle);
    EXPECT_EQ(queue_.pendingTimers(), 0u);
}

// Silence ends the audio at 7000 ms, and with no final from the recognizer the end follows at
// 8200. A recognizer finishing 0.3 s after the audio ends gives 7300 instead. After "hello" at
// 2000 ms, the pause ends the audio at 3300 and the final comes at 4500. With a word every second,
// the audio ends at 25000 though the last word came at 24500, so length, not a pause, ends it. A
// final result or an error ends the listening at its own time. An error before any speech gives
// end, and an error after speech gives the last text as final.
INSTANTIATE_TEST_SUITE_P(
    Table, VoiceTimeline,
    ::testing::Values(
        TimelineCase{"SilenceFromTheStart", {}, {}, {}, {{0, listening()}, {8200, end()}}, 7000},
        TimelineCase{"SilenceWithARecognizerThatFinishesFirst",
                     {},
                     0.3,
                     {},
                     {{0, listening()}, {7300, end()}},
                     7000},
        TimelineCase{"APauseAfterSpeech",
                     {{2.0, heard("hello")}},
                     {},
                     {},
                     {{0, listening()}, {2000, partial("hello")}, {4500, final("hello")}},
                     3300},
        TimelineCase{"SpeechThatKeepsGoing",
                     wordEverySecond(25),
                     {},
                     {},
                     then(partialsEverySecond(25), {26200, final(words(25))}),
                     25000},
        TimelineCase{"SpeechThatKeepsGoingWithARecognizerThatFinishesFirst",
                     wordEverySecond(25),
                     0.4,
                     {},
                     then(partialsEverySecond(25), {25400, final(words(25))}),
                     25000},
        TimelineCase{"AFinalResultBeforeAnyTimer",
                     {{1.0, heard("hel")}, {2.0, heard("hello world", true)}, {3.0, heard("late")}},
                     {},
                     {},
                     {{0, listening()}, {1000, partial("hel")}, {2000, final("hello world")}},
                     2000},
        TimelineCase{"ARecognitionErrorAfterSpeech",
                     {{1.0, heard("hi")}, {2.0, std::nullopt}},
                     {},
                     {},
                     {{0, listening()}, {1000, partial("hi")}, {2000, final("hi")}},
                     2000},
        TimelineCase{"ARecognitionErrorBeforeSpeech",
                     {{1.0, std::nullopt}},
                     {},
                     {},
                     {{0, listening()}, {1000, end()}},
                     1000},
        TimelineCase{"AGracefulStop",
                     {{1.0, heard("one")}},
                     {},
                     2.0,
                     {{0, listening()}, {1000, partial("one")}, {3200, final("one")}},
                     2000},
        TimelineCase{"AGracefulStopWithLateWords",
                     {{1.0, heard("one")}, {2.5, heard("one two")}},
                     {},
                     2.0,
                     {{0, listening()},
                      {1000, partial("one")},
                      {2500, partial("one two")},
                      {3200, final("one two")}},
                     2000}),
    [](const auto& info) { return info.param.name; });

// The second listen cancels the first recognition. Results sent to index 0 afterwards reach no
// sink. The second listening's final comes 2500 ms after its partial, the same gap as in the pause
// row.
TEST_F(VoiceFixture, ASecondListenSilencesTheFirst) {
    std::vector<Timed> first, second;
    listen(first);
    recognizer_.send(heard("first"));
    advance(1);
    listen(second);
    EXPECT_TRUE(recognition(0).cancelled);
    // Results of the silenced recognition reach nobody.
    recognizer_.send(heard("stale", true), 0);
    recognizer_.send(heard("second"), 1);
    advance(30);
    EXPECT_EQ(first, (std::vector<Timed>{{0, listening()}, {0, partial("first")}}));
    EXPECT_EQ(second, (std::vector<Timed>{
                          {0, listening()}, {0, partial("second")}, {2500, final("second")}}));
}

// The first listening's finish is due at 2.2 s, after the second listen began at 1.5 s. It must
// not end the second listening, which stays in Mode::command with its audio running.
TEST_F(VoiceFixture, ADelayedFinishLeavesALaterListeningAlone) {
    std::vector<Timed> first, second;
    listen(first);
    recognizer_.send(heard("first"));
    advance(1);
    voice_->stop(false);  // its finish is due 1.2 s from here
    advance(0.5);
    listen(second);
    advance(1);
    EXPECT_EQ(first, (std::vector<Timed>{{0, listening()}, {0, partial("first")}}));
    EXPECT_EQ(second, (std::vector<Timed>{{0, listening()}}));
    EXPECT_EQ(voice_->mode(), OrbVoice::Mode::command);
    EXPECT_FALSE(recognition(1).audioEnded);
}

TEST_F(VoiceFixture, StopsWhileIdleDoNothing) {
    std::vector<Timed> events;
    // Stops before any listen start nothing, so the recognizer is never prepared.
    voice_->stop(false);
    voice_->stop(true);
    queue_.drain();
    EXPECT_TRUE(recognizer_.preparedLangs.empty());

    // After a listening ended its sink stays, and still hears nothing more.
    listen(events);
    recognizer_.send(heard("done", true));
    queue_.drain();
    voice_->stop(false);
    voice_->stop(true);
    advance(10);
    EXPECT_EQ(events, (std::vector<Timed>{{0, listening()}, {0, final("done")}}));
}

// stop(true) ends the listening with no final or end event, ignores the later final result and
// leaves no timer.
TEST_F(VoiceFixture, TheQuietCancelEndsAListeningWithoutAnEvent) {
    std::vector<Timed> events;
    listen(events);
    recognizer_.send(heard("half"));
    advance(1);
    voice_->stop(true);
    recognizer_.send(heard("half said", true));
    advance(30);
    EXPECT_EQ(events, (std::vector<Timed>{{0, listening()}, {0, partial("half")}}));
    EXPECT_TRUE(recognition().cancelled);
    EXPECT_EQ(queue_.pendingTimers(), 0u);
}

// Each listen prepares the recognizer with its own language, the empty one included, in call
// order.
TEST_F(VoiceFixture, TheLanguageGoesToTheRecognizer) {
    std::vector<Timed> events;
    listen(events, "fr-FR");
    listen(events);
    EXPECT_EQ(recognizer_.preparedLangs, (std::vector<std::string>{"fr-FR", ""}));
}

// The second start waits on a held answer. Once the service is destroyed, neither that answer nor
// a result for the first recognition gives an event, so only the first listening event is
// recorded.
TEST_F(VoiceFixture, AnswersAndResultsAfterTheServiceIsGoneDoNothing) {
    std::vector<Timed> events;
    listen(events);
    recognizer_.holdAnswers = true;
    listen(events);
    voice_.reset();
    recognizer_.answerHeld();
    recognizer_.send(heard("after"), 0);
    advance(30);
    EXPECT_EQ(events, (std::vector<Timed>{{0, listening()}}));
}

struct StartFailure {
    std::string name;
    // Sets the single fake flag that makes the start fail at that step.
    void (*configure)(FakeSpeechRecognizer&);
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const StartFailure& c) {
    return out << c.name;
}

class VoiceStartFailure : public VoiceFixture,
                          public ::testing::WithParamInterface<StartFailure> {};

// Each failure gives exactly one error event at 0 ms carrying the row's message, creates no
// recognition and leaves the voice idle.
TEST_P(VoiceStartFailure, GivesOneErrorAndStaysIdle) {
    GetParam().configure(recognizer_);
    std::vector<Timed> events;
    listen(events);
    advance(30);
    EXPECT_EQ(events, (std::vector<Timed>{{0, error(GetParam().message)}}));
    EXPECT_EQ(voice_->mode(), OrbVoice::Mode::idle);
    EXPECT_TRUE(recognizer_.recognitions.empty());
    // A stop after the error gives nothing more.
    voice_->stop(false);
    queue_.drain();
    EXPECT_EQ(events.size(), 1u);
}

// One row per step of the start, each with the message that step's failure gives.
INSTANTIATE_TEST_SUITE_P(
    Table, VoiceStartFailure,
    ::testing::Values(
        StartFailure{"NotAuthorised", [](auto& r) { r.authorised = false; },
                     "Speech recognition is off for VX Office. Turn it on in System Settings "
                     "\u203a Privacy & Security \u203a Speech Recognition."},
        StartFailure{"MicrophoneRefused", [](auto& r) { r.microphoneGranted = false; },
                     "The microphone is off for VX Office. Turn it on in System Settings "
                     "\u203a Privacy & Security \u203a Microphone."},
        StartFailure{"NoRecognizer", [](auto& r) { r.available = false; },
                     "Speech recognition isn't available for this language right now."},
        StartFailure{"NoAudio", [](auto& r) { r.audioStarts = false; },
                     "The microphone could not be started."}),
    [](const auto& info) { return info.param.name; });

// A stop that arrives while a start still waits for one of its answers.
struct WaitingStop {
    std::string name;
    int answersGiven;  // authorisation, microphone, recognizer, audio
    // true calls stop(true), the quiet cancel.
    bool quiet;
};

std::ostream& operator<<(std::ostream& out, const WaitingStop& c) {
    return out << c.name;
}

class VoiceStopWhileStarting : public VoiceFixture,
                               public ::testing::WithParamInterface<WaitingStop> {};

// Gives only the first answersGiven held answers, then stops, then releases the rest with the
// queue drained after each.
TEST_P(VoiceStopWhileStarting, CancelsTheStart) {
    recognizer_.holdAnswers = true;
    std::vector<Timed> events;
    listen(events);
    for (int answer = 0; answer < GetParam().answersGiven; ++answer) {
        recognizer_.answerHeld();
        queue_.drain();
    }
    voice_->stop(GetParam().quiet);
    while (!recognizer_.held.empty()) {
        recognizer_.answerHeld();
        queue_.drain();
    }
    advance(30);
    const std::vector<Timed> expected =
        GetParam().quiet ? std::vector<Timed>{} : std::vector<Timed>{{0, end()}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(voice_->mode(), OrbVoice::Mode::idle);
    // The microphone never stays open.
    for (const auto& recognition : recognizer_.recognitions) EXPECT_TRUE(recognition->cancelled);
    // The recognizer is prepared only after the first two answers, authorisation and microphone.
    // With 0 or 1 answers before the stop it never is, even once the remaining answers are
    // released.
    EXPECT_EQ(recognizer_.preparedLangs.size(), GetParam().answersGiven >= 2 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceStopWhileStarting,
                         ::testing::Values(WaitingStop{"GracefulForAuthorisation", 0, false},
                                           WaitingStop{"GracefulForMicrophone", 1, false},
                                           WaitingStop{"GracefulForRecognizer", 2, false},
                                           WaitingStop{"GracefulForAudio", 3, false},
                                           WaitingStop{"QuietForAuthorisation", 0, true},
                                           WaitingStop{"QuietForMicrophone", 1, true},
                                           WaitingStop{"QuietForRecognizer", 2, true},
                                           WaitingStop{"QuietForAudio", 3, true}),
                         [](const auto& info) { return info.param.name; });

// The stop ends the waiting first start with one end event. The second start runs with answers no
// longer held. The first start's late answer then creates no second recognition.
TEST_F(VoiceFixture, AListenAfterAStoppedStartBeginsNormally) {
    recognizer_.holdAnswers = true;
    std::vector<Timed> first, second;
    listen(first);
    voice_->stop(false);
    recognizer_.holdAnswers = false;
    listen(second);
    recognizer_.answerHeld();  // the dropped start's answer arrives late
    queue_.drain();
    EXPECT_EQ(first, (std::vector<Timed>{{0, end()}}));
    EXPECT_EQ(second, (std::vector<Timed>{{0, listening()}}));
    EXPECT_EQ(recognizer_.recognitions.size(), 1u);
}

}  // namespace
}  // namespace vx
