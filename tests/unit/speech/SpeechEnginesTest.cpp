/*
 * Runs the speech recognizer and the eSpeak synthesizer against real audio, with callbacks
 * delivered on a manual main queue. The fixture helpers hand a callback to an engine and then run
 * the queue until the callback has fired or runUntil's limit of 30 is reached. A request that
 * never answers therefore shows up as an empty optional or a null recognition instead of a hang.
 * Tests that need a private sound server, or a changed environment, build recognizer_ again once
 * that is in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSoundServer.h"
#include "SoundRecorder.h"
#include "core/PrivateTempDir.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "platform/speech/PulseSpeechRecognizer.h"
#include "unit/core/ScopedEnvironment.h"

namespace vx {
namespace {

// Sleeps on the wall clock, not the manual clock, because sound passes through a real server; the
// value is truncated to whole milliseconds, so 0.1 becomes 100 ms.
void waitReal(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

class SpeechEngines : public ::testing::Test {
protected:
    // The reply lambda writes a local by reference, so it must fire before await returns; an
    // engine that never answers leaves the optional empty once runUntil gives up.
    template <typename T>
    std::optional<T> await(const std::function<void(std::function<void(T)>)>& ask) {
        std::optional<T> answer;
        ask([&](T value) { answer = std::move(value); });
        queue_.runUntil([&] { return answer.has_value(); }, 30);
        return answer;
    }
    // answered is tracked apart from recognition so that a start which calls back with nullptr
    // ends the wait as well. Every update the recognition sends is appended to updates_ for the
    // test to inspect.
    std::unique_ptr<SpeechRecognition> startRecognition() {
        std::unique_ptr<SpeechRecognition> recognition;
        bool answered = false;
        recognizer_->start(
            [&](std::unique_ptr<SpeechRecognition> started) {
                recognition = std::move(started);
                answered = true;
            },
            [this](RecognitionUpdate update) { updates_.push_back(std::move(update)); });
        queue_.runUntil([&] { return answered; }, 30);
        return recognition;
    }

    test::ManualClock clock_;
    // Members initialize in declaration order, so clock_ must stay above queue_ and queue_ above
    // recognizer_.
    test::ManualMainQueue queue_{clock_};
    std::vector<RecognitionUpdate> updates_;
    std::unique_ptr<PulseSpeechRecognizer> recognizer_ =
        std::make_unique<PulseSpeechRecognizer>(queue_);
};

TEST_F(SpeechEngines, SpokenWordsReachTheRecognizer) {
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.running());
    // The synthesizer speaks into the microphone.
    test::ScopedEnvironment environment;
    environment.set("PULSE_SINK", "microphone");
    // Made after the server, so both engines find it.
    recognizer_ = std::make_unique<PulseSpeechRecognizer>(queue_);
    EspeakSynthesizer synth;

    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->requestAuthorization(answer); }), true);
    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->requestMicrophone(answer); }), true);
    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->prepare("en-US", answer); }), true);
    auto recognition = startRecognition();
    ASSERT_NE(recognition, nullptr);

    synth.speak({"Hello world. Open the document and read it to me.", std::nullopt, "en-US"});
    // Partial results grow as the phrase goes on: wait for a few words.
    ASSERT_TRUE(queue_.runUntil(
        [&] {
            // Two spaces means at least three words; an update holding no value fails the check,
            // so the wait goes on past it.
            return !updates_.empty() && updates_.back() &&
                   std::count(updates_.back()->text.begin(), updates_.back()->text.end(), ' ') >= 2;
        },
        30));
    // Before endAudio, every update must be a non-final, non-empty partial result; any update
    // holding no value fails here.
    for (const auto& update : updates_) {
        ASSERT_TRUE(update.has_value());
        EXPECT_FALSE(update->isFinal);
        EXPECT_FALSE(update->text.empty());
    }
    recognition->endAudio();
    // endAudio lets the recognizer finish the phrase, so a final update is expected to arrive
    // afterwards.
    ASSERT_TRUE(queue_.runUntil([&] { return updates_.back() && updates_.back()->isFinal; }, 30));
    EXPECT_FALSE(updates_.back()->text.empty());
    // Words of synthetic speech are approximate: the report keeps what was heard.
    RecordProperty("heard", updates_.back()->text);

    // Cancelled, a recognition gives nothing more.
    const std::size_t given = updates_.size();
    // Resetting the unique_ptr cancels the recognition, and stopping the synthesizer halts any
    // further audio to the microphone.
    recognition.reset();
    synth.stopSpeaking();
    // The predicate never holds, so runUntil simply runs the queue for the whole 0.5, giving any
    // stray update the chance to arrive before the count is compared.
    queue_.runUntil([] { return false; }, 0.5);
    EXPECT_EQ(updates_.size(), given);
}

TEST_F(SpeechEngines, SpeechSoundsOnTheSpeakersUntilStopped) {
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.running());
    // Records the monitor of the speakers sink, which is what the synthesizer plays on.
    test::SoundRecorder recorder("speakers.monitor");
    ASSERT_TRUE(recorder.running());
    // The recorder connects first (a monitor records nothing of what played before).
    waitReal(1.0);
    {
        EspeakSynthesizer synth;
        synth.speak(
            {"This sentence goes on for a good while, so that the test can hear it "
             "speaking and then stop it in the middle of the words.",
             0.0f, "en-GB"});
        bool heard = false;
        // Polls up to 100 times, 0.1 s apart (about 10 s in all), for a peak above 1000 anywhere
        // since the first sample.
        for (int wait = 0; wait < 100 && !heard; ++wait) {
            waitReal(0.1);
            heard = recorder.peakFrom(0) > 1000;
        }
        EXPECT_TRUE(heard);
        synth.stopSpeaking();
        // What the server still held when the stop came has played out by then.
        waitReal(0.5);
        // Marks the sample position after the stop; the next 1.5 s of recording must be fully
        // silent, with a peak of exactly 0.
        const std::size_t stoppedAt = recorder.samples();
        waitReal(1.5);
        EXPECT_EQ(recorder.peakFrom(stoppedAt), 0);
    }
}

TEST_F(SpeechEngines, WithoutASoundServerTheAudioDoesNotStart) {
    test::ScopedEnvironment environment;
    const std::filesystem::path folder = makePrivateTempDir("vx-nosound-");
    // The socket path lies in a fresh, empty folder, so no sound server can answer there.
    environment.set("PULSE_SERVER", "unix:" + (folder / "none").string());
    recognizer_ = std::make_unique<PulseSpeechRecognizer>(queue_);
    // Microphone permission is still granted without a server; only starting the audio answers
    // with null.
    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->requestMicrophone(answer); }), true);
    EXPECT_EQ(startRecognition(), nullptr);
    std::filesystem::remove_all(folder);
}

// prepare must answer true for the English tags and false for an unsupported language, a path-like
// tag and a 300-character tag.
TEST_F(SpeechEngines, OnlyInstalledLanguagesHaveARecognizer) {
    for (const char* lang : {"en-US", "en-GB", "en"}) {
        EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->prepare(lang, answer); }), true)
            << lang;
    }
    for (const std::string& lang :
         {std::string("fr-FR"), std::string("../x"), std::string(300, 'e')}) {
        EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->prepare(lang, answer); }), false)
            << lang;
    }
}

}  // namespace
}  // namespace vx
