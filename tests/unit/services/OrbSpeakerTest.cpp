/*
 * Tests OrbSpeaker against a fake synthesizer that records each call. Every speak first stops any
 * speech, then speaks with the rate and language passed through unchanged. A text longer than
 * kMaxCharacters is cut on a character boundary counted by graphemeCount.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/Graphemes.h"
#include "fakes/FakeSpeechSynthesizer.h"
#include "services/OrbSpeaker.h"

namespace vx {
namespace {

class SpeakerFixture : public ::testing::Test {
protected:
    test::FakeSpeechSynthesizer synth_;
    // Declared after synth_, so the fake exists when the speaker is built from it.
    OrbSpeaker speaker_{synth_};
};

TEST_F(SpeakerFixture, StopsFirstThenSpeaksWithTheGivenRateAndLanguage) {
    speaker_.speak("Hello there", 0.7f, "de-DE");
    ASSERT_EQ(synth_.calls.size(), 2u);
    EXPECT_TRUE(synth_.calls[0].stop);
    EXPECT_FALSE(synth_.calls[1].stop);
    EXPECT_EQ(synth_.calls[1].utterance.text, "Hello there");
    EXPECT_EQ(synth_.calls[1].utterance.rate, 0.7f);
    EXPECT_EQ(synth_.calls[1].utterance.lang, "de-DE");

    // An empty rate and an empty language reach the utterance as given, again after a stop.
    speaker_.speak("Again", std::nullopt, "");
    ASSERT_EQ(synth_.calls.size(), 4u);
    EXPECT_TRUE(synth_.calls[2].stop);
    EXPECT_EQ(synth_.calls[3].utterance.rate, std::nullopt);
    EXPECT_EQ(synth_.calls[3].utterance.lang, "");
}

TEST_F(SpeakerFixture, AnEmptyOrUnreadableTextOnlyStops) {
    // Neither the empty text nor the unreadable one is spoken; each call leaves just the stop.
    for (const std::string& text : {std::string(), std::string("ab\xff")}) {
        synth_.calls.clear();
        speaker_.speak(text, 0.5f, "en");
        ASSERT_EQ(synth_.calls.size(), 1u);
        EXPECT_TRUE(synth_.calls[0].stop);
    }
}

TEST_F(SpeakerFixture, ALongTextIsCutBetweenUserPerceivedCharacters) {
    // Each "e" with its combining accent is one character of three bytes: a cut by bytes or by
    // code points would split one.
    const std::string accented = "e\u0301";
    std::string text;
    // Pairs alternate "a" with the accented "e", so the last check holds only when the cut falls
    // after an accented character.
    for (int i = 0; i < 35000; ++i) text += "a" + accented;  // 70000 characters
    speaker_.speak(text, std::nullopt, "");
    ASSERT_EQ(synth_.calls.size(), 2u);
    const std::string spoken = synth_.calls[1].utterance.text;
    EXPECT_EQ(graphemeCount(spoken), OrbSpeaker::kMaxCharacters);
    // The spoken text must be an unchanged prefix of the input, ending on a complete accented
    // character.
    EXPECT_EQ(spoken, text.substr(0, spoken.size()));
    EXPECT_EQ(spoken.substr(spoken.size() - accented.size()), accented);

    // A text of exactly the limit is spoken whole.
    synth_.calls.clear();
    // Speaking the cut text again shows the limit itself is inclusive.
    speaker_.speak(spoken, std::nullopt, "");
    EXPECT_EQ(synth_.calls[1].utterance.text, spoken);
}

TEST_F(SpeakerFixture, StoppingSpeechOnlyStops) {
    speaker_.stopSpeaking();
    ASSERT_EQ(synth_.calls.size(), 1u);
    EXPECT_TRUE(synth_.calls[0].stop);
}

}  // namespace
}  // namespace vx
