/*
 * Runs the speech decoder against the installed en-US model, using a recorded phrase and three
 * seconds of zero samples. The `decode` helper opens an utterance, feeds the samples in fixed-size
 * pieces, and keeps each partial text returned by `feed`. It then closes the utterance to get the
 * final text. The tests check that partials only report changes and that piece size does not
 * change the final text. They also check that a new utterance discards the previous one, that
 * nothing is decoded without an open utterance, and that a model with a missing file fails to
 * load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SpeechWav.h"
#include "platform/speech/PulseSpeechRecognizer.h"
#include "platform/speech/SpeechDecoder.h"
#include "platform/speech/SpeechLanguages.h"

namespace vx {
namespace {

// What one utterance gave: each changed hypothesis, then the final text.
struct Decoded {
    std::vector<std::string> partials;
    std::string final;
};

// Decodes `samples` as one utterance, fed in pieces of `piece` samples.
Decoded decode(SpeechDecoder& decoder, std::span<const std::int16_t> samples, std::size_t piece) {
    Decoded decoded;
    // Every call expects the utterance to open; the final piece is shorter when the sample count
    // is not a multiple of `piece`.
    EXPECT_TRUE(decoder.startUtterance());
    for (std::size_t at = 0; at < samples.size(); at += piece) {
        const auto part = samples.subspan(at, std::min(piece, samples.size() - at));
        // `feed` returns a value only when there is something to report, so `partials` holds only
        // reported hypotheses.
        if (auto heard = decoder.feed(part)) decoded.partials.push_back(*heard);
    }
    decoded.final = decoder.endUtterance();
    return decoded;
}

std::size_t words(const std::string& text) {
    // Counts words as spaces plus one, so it assumes single spaces between words; empty text
    // counts 0.
    return text.empty() ? 0 : 1 + std::count(text.begin(), text.end(), ' ');
}

class SpeechDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test stops in `SetUp` if no en-US model is installed or the phrase file cannot be
        // read.
        auto model = recognizerModel(PulseSpeechRecognizer::installedModels(), "en-US");
        ASSERT_TRUE(model);
        decoder_ = SpeechDecoder::load(*model);
        ASSERT_NE(decoder_, nullptr);
        auto phrase = test::readSpeechWav(test::spokenPhraseFile());
        ASSERT_TRUE(phrase);
        phrase_ = std::move(*phrase);
    }

    std::unique_ptr<SpeechDecoder> decoder_;
    std::vector<std::int16_t> phrase_;
    const std::vector<std::int16_t> silence_ = std::vector<std::int16_t>(3 * 16000, 0);
};

TEST_F(SpeechDecoderTest, ThePhraseGivesGrowingPartialsThenAFinalText) {
    const Decoded decoded = decode(*decoder_, phrase_, 1024);
    RecordProperty("heard", decoded.final);
    ASSERT_GE(decoded.partials.size(), 2u);
    for (std::size_t i = 0; i < decoded.partials.size(); ++i) {
        EXPECT_FALSE(decoded.partials[i].empty());
        // Only changes are reported.
        if (i > 0) {
            EXPECT_NE(decoded.partials[i], decoded.partials[i - 1]);
        }
    }
    EXPECT_GE(words(decoded.final), 4u) << decoded.final;
    // The final text must hold more words than the first partial.
    EXPECT_GT(words(decoded.final), words(decoded.partials.front()));
}

// How the samples are cut into pieces changes nothing of what is heard in the end.
class SpeechDecoderPieces : public SpeechDecoderTest,
                            public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SpeechDecoderPieces, GiveTheSameFinalText) {
    // The decoder adapts to the sound level over its first utterance; compared from then on.
    decode(*decoder_, phrase_, phrase_.size());
    const std::string whole = decode(*decoder_, phrase_, phrase_.size()).final;
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(decode(*decoder_, phrase_, GetParam()).final, whole);
}

// Sizes run from single samples up to 16000 at once, with 4097 leaving an odd remainder.
INSTANTIATE_TEST_SUITE_P(Table, SpeechDecoderPieces, ::testing::Values(1, 160, 1024, 4097, 16000));

TEST_F(SpeechDecoderTest, SilenceGivesNothing) {
    const Decoded decoded = decode(*decoder_, silence_, 1024);
    EXPECT_TRUE(decoded.partials.empty());
    EXPECT_EQ(decoded.final, "");
}

TEST_F(SpeechDecoderTest, ANewUtteranceForgetsTheLastOne) {
    // The phrase is heard, then its utterance is left open and replaced.
    ASSERT_TRUE(decoder_->startUtterance());
    decoder_->feed(phrase_);
    const Decoded after = decode(*decoder_, silence_, 1024);
    EXPECT_TRUE(after.partials.empty());
    EXPECT_EQ(after.final, "");
    // An ended one is not heard again either.
    ASSERT_FALSE(decode(*decoder_, phrase_, 1024).final.empty());
    EXPECT_EQ(decode(*decoder_, silence_, 1024).final, "");
}

TEST_F(SpeechDecoderTest, WithoutAnOpenUtteranceNothingIsDecoded) {
    EXPECT_FALSE(decoder_->utteranceOpen());
    EXPECT_EQ(decoder_->feed(phrase_), std::nullopt);
    EXPECT_EQ(decoder_->endUtterance(), "");
    decode(*decoder_, phrase_, 1024);
    EXPECT_FALSE(decoder_->utteranceOpen());
    // After `endUtterance` the decoder is closed again, just as before its first utterance.
    EXPECT_EQ(decoder_->feed(phrase_), std::nullopt);
    EXPECT_EQ(decoder_->endUtterance(), "");
}

TEST(SpeechDecoderLoad, AModelWhoseFilesAreMissingDoesNotLoad) {
    auto model = recognizerModel(PulseSpeechRecognizer::installedModels(), "en-US");
    ASSERT_TRUE(model);
    // Each case points one of the three files at a path that does not exist, while the other two
    // are real.
    for (auto broken : {RecognizerModel{"/nonexistent", model->languageModel, model->dictionary},
                        RecognizerModel{model->acousticModel, model->languageModel, "/nonexistent"},
                        RecognizerModel{model->acousticModel, "/nonexistent", model->dictionary}}) {
        EXPECT_EQ(SpeechDecoder::load(broken), nullptr)
            << broken.acousticModel << " " << broken.languageModel << " " << broken.dictionary;
    }
}

}  // namespace
}  // namespace vx
