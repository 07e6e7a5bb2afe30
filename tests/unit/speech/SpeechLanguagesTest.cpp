/*
 * Table-driven tests of the pure speech helpers: normalizing language tags, picking a tag from
 * locale variables, finding recognizer model files in a folder, and mapping a speech rate to
 * eSpeak words per minute. Each parameterized suite pairs an input with its expected result, and
 * the operator<< overloads only give failing rows readable names. RecognizerModels builds model
 * folders on disk inside a private temporary directory, which its destructor removes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "core/PrivateTempDir.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "platform/speech/SpeechLanguages.h"

namespace vx {
namespace {

struct TagCase {
    std::string tag;
    // nullopt means the tag must be rejected; the test also checks that isLanguageTag agrees with
    // whether a normalized value exists.
    std::optional<std::string> normalized;
};

std::ostream& operator<<(std::ostream& out, const TagCase& c) {
    return out << '"' << c.tag << '"';
}

class LanguageTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(LanguageTags, OnlyTagsGetANormalizedName) {
    EXPECT_EQ(normalizedTag(GetParam().tag), GetParam().normalized);
    EXPECT_EQ(isLanguageTag(GetParam().tag), GetParam().normalized.has_value());
}

// The rows show lowercasing, underscore turned into hyphen, and a length limit where 35 characters
// pass and 36 fail. They also show that slashes, spaces, dots, non-ASCII bytes and the empty
// string are all refused.
INSTANTIATE_TEST_SUITE_P(Table, LanguageTags,
                         ::testing::Values(TagCase{"en-US", "en-us"}, TagCase{"en_GB", "en-gb"},
                                           TagCase{"DE", "de"}, TagCase{"zh-Hant-TW", "zh-hant-tw"},
                                           TagCase{std::string(35, 'a'), std::string(35, 'a')},
                                           TagCase{std::string(36, 'a'), std::nullopt},
                                           TagCase{std::string(300, 'a'), std::nullopt},
                                           TagCase{"", std::nullopt}, TagCase{"../x", std::nullopt},
                                           TagCase{"en/us", std::nullopt},
                                           TagCase{"en us", std::nullopt},
                                           TagCase{"fr.UTF-8", std::nullopt},
                                           TagCase{"\xc3\xa9", std::nullopt}));

struct LocaleCase {
    std::map<std::string, std::string> environment;
    std::string tag;
};

std::ostream& operator<<(std::ostream& out, const LocaleCase& c) {
    return out << c.tag;
}

class LocaleTags : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTags, ComeFromTheFirstSetVariable) {
    const auto& environment = GetParam().environment;
    // Stands in for getenv over the row's map: a name missing from the map reads as nullopt.
    auto read = [&](const char* name) -> std::optional<std::string> {
        auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(localeLanguageTag(read), GetParam().tag);
}

// The rows give LC_ALL precedence over LC_MESSAGES and LC_MESSAGES over LANG, and an empty LC_ALL
// counts as unset. C, POSIX, C.UTF-8, an empty environment and a path-like value all fall back to
// en-US. Codeset and modifier suffixes are dropped, so pt_BR@x becomes pt-BR.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleTags,
    ::testing::Values(LocaleCase{{}, "en-US"}, LocaleCase{{{"LANG", "C"}}, "en-US"},
                      LocaleCase{{{"LANG", "POSIX"}}, "en-US"},
                      LocaleCase{{{"LANG", "C.UTF-8"}}, "en-US"},
                      LocaleCase{{{"LANG", "de_DE.UTF-8"}}, "de-DE"},
                      LocaleCase{{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, "fr-FR"},
                      LocaleCase{{{"LC_ALL", "pt_BR@x"}, {"LC_MESSAGES", "fr_FR"}}, "pt-BR"},
                      LocaleCase{{{"LC_ALL", ""}, {"LANG", "it_IT"}}, "it-IT"},
                      LocaleCase{{{"LANG", "../../etc"}}, "en-US"}));

class RecognizerModels : public ::testing::Test {
protected:
    // Every test starts with a complete en-us model on disk.
    RecognizerModels() { add("en-us"); }
    ~RecognizerModels() override { std::filesystem::remove_all(folder_); }

    // For "de-de" this makes the directory folder_/de-de/de-de plus the files de-de.lm.bin and
    // cmudict-de-de.dict beside it. The small text written only makes the files exist.
    RecognizerModel add(const std::string& name) {
        RecognizerModel model{folder_ / name / name, folder_ / name / (name + ".lm.bin"),
                              folder_ / name / ("cmudict-" + name + ".dict")};
        std::filesystem::create_directories(model.acousticModel);
        // The temporary ofstream is closed at the end of the statement, so the file is complete
        // before recognizerModel looks at it.
        std::ofstream(model.languageModel) << "lm";
        std::ofstream(model.dictionary) << "dict";
        return model;
    }

    std::filesystem::path folder_ = makePrivateTempDir("vx-models-");
};

TEST_F(RecognizerModels, TakeTheTagsOwnModelElseOneOfItsLanguage) {
    const RecognizerModel us{folder_ / "en-us" / "en-us", folder_ / "en-us" / "en-us.lm.bin",
                             folder_ / "en-us" / "cmudict-en-us.dict"};
    EXPECT_EQ(recognizerModel(folder_, "en-US"), us);
    EXPECT_EQ(recognizerModel(folder_, "en_us"), us);
    // With only en-us present, other English regions and the bare language fall back to the en-us
    // model.
    EXPECT_EQ(recognizerModel(folder_, "en-GB"), us);
    EXPECT_EQ(recognizerModel(folder_, "en"), us);
    const RecognizerModel gb = add("en-gb");
    EXPECT_EQ(recognizerModel(folder_, "en-GB"), gb);
    // en-gb sorts before en-us, so a region with no model of its own takes en-gb.
    EXPECT_EQ(recognizerModel(folder_, "en-AU"), gb);  // the first by name
    // A partial or overlong language ("e", "eng"), the empty tag and path-like tags find no model,
    // even when the path would resolve to an existing one.
    for (const char* none : {"fr-FR", "e", "eng", "", "../x", "en/../en-us"}) {
        EXPECT_EQ(recognizerModel(folder_, none), std::nullopt) << none;
    }
    EXPECT_EQ(recognizerModel(folder_, std::string(300, 'e')), std::nullopt);
}

TEST_F(RecognizerModels, AModelWithAFileMissingIsNone) {
    // Removing just the dictionary makes the whole model absent; no partial model is returned.
    add("de-de");
    std::filesystem::remove(folder_ / "de-de" / "cmudict-de-de.dict");
    EXPECT_EQ(recognizerModel(folder_, "de-DE"), std::nullopt);
}

struct RateCase {
    std::optional<float> rate;
    int wordsPerMinute;
};

std::ostream& operator<<(std::ostream& out, const RateCase& c) {
    return out << (c.rate ? std::to_string(*c.rate) : "none");
}

class SpeechRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(SpeechRates, MapPiecewiseLinearlyOntoWordsPerMinute) {
    EXPECT_EQ(EspeakSynthesizer::wordsPerMinute(GetParam().rate), GetParam().wordsPerMinute);
}

// The points are 0 to 80, 0.5 to 175 and 1 to 450, linear between them. So 0.25 gives 127.5,
// rounded to 128, and 0.75 gives 312.5, rounded to 313. Finite values outside 0 to 1 are clamped,
// while NaN and both infinities get the default 175, the same as no rate.
INSTANTIATE_TEST_SUITE_P(Table, SpeechRates,
                         ::testing::Values(RateCase{std::nullopt, 175}, RateCase{0.0f, 80},
                                           RateCase{0.25f, 128}, RateCase{0.5f, 175},
                                           RateCase{0.75f, 313}, RateCase{1.0f, 450},
                                           RateCase{-1.0f, 80}, RateCase{7.0f, 450},
                                           RateCase{std::numeric_limits<float>::quiet_NaN(), 175},
                                           RateCase{std::numeric_limits<float>::infinity(), 175},
                                           RateCase{-std::numeric_limits<float>::infinity(), 175}));

}  // namespace
}  // namespace vx
