/*
 * Table-driven tests of graphemeCount and graphemePrefix, which count or cut UTF-8 text by
 * user-perceived characters and give nothing for invalid UTF-8. Each row is one parameterized
 * case, and its name field names the generated test and its failure output.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/Graphemes.h"

namespace vx {
namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Four emoji joined by three ZWJs: seven code points and 25 bytes, counted as one character.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
// A thumbs-up with a skin-tone modifier: two code points and 8 bytes, counted as one character.
const std::string kThumbsUpMediumSkin = "\U0001F44D\U0001F3FD";
// "e" followed by a combining acute accent, 3 bytes, which is one character like the precomposed
// é.
const std::string kDecomposedE = "e\u0301";

struct CountCase {
    std::string name;
    std::string text;
    // Empty when the text is not valid UTF-8.
    std::optional<std::size_t> count;
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& out, const CountCase& c) {
    return out << '"' << c.name << '"';
}

class GraphemeCounting : public ::testing::TestWithParam<CountCase> {};

TEST_P(GraphemeCounting, CountsUserPerceivedCharacters) {
    EXPECT_EQ(graphemeCount(GetParam().text), GetParam().count);
}

// Regional indicators pair into flags, so four give two. Hangul jamo L V T and then L V form two
// syllables. CR LF counts as one character, and a NUL counts as an ordinary one. An encoded
// surrogate is refused like a stray byte.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphemeCounting,
    ::testing::Values(
        CountCase{"Empty", "", 0}, CountCase{"Ascii", "abc", 3},
        CountCase{"Precomposed", "\u00e9t\u00e9", 3}, CountCase{"CombiningMark", kDecomposedE, 1},
        CountCase{"TwoCombiningMarks", "a\u0301\u0302b", 2},
        CountCase{"SkinToneModifier", kThumbsUpMediumSkin, 1}, CountCase{"ZwjFamily", kFamily, 1},
        CountCase{"Flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},
        CountCase{"HangulJamo", "\u1100\u1161\u11A8\u1100\u1161", 2},
        CountCase{"HangulSyllable", "\uD55C\uAE00", 2}, CountCase{"CrLf", "a\r\nb", 3},
        CountCase{"Cjk", "\u65e5\u672c\u8a9e", 3}, CountCase{"Nul", std::string("a\0b", 3), 3},
        CountCase{"InvalidByte", "ab\xff", std::nullopt},
        CountCase{"TruncatedSequence", "ab\xe2\x82", std::nullopt},
        CountCase{"Surrogate", "\xed\xa0\x80", std::nullopt},
        // The record key limit lies between 199 and 200 characters, whatever their bytes.
        CountCase{"Ascii199", std::string(199, 'k'), 199},
        CountCase{"Ascii200", std::string(200, 'k'), 200},
        CountCase{"Family199", repeated(kFamily, 199), 199},
        CountCase{"Decomposed200", repeated(kDecomposedE, 200), 200},
        CountCase{"SkinTones199", repeated(kThumbsUpMediumSkin, 199), 199}),
    [](const auto& info) { return info.param.name; });

struct PrefixCase {
    std::string name;
    std::string text;
    std::size_t count;
    std::optional<std::string> prefix;
};

std::ostream& operator<<(std::ostream& out, const PrefixCase& c) {
    return out << '"' << c.name << '"';
}

class GraphemePrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(GraphemePrefix, CutsBetweenUserPerceivedCharacters) {
    auto prefix = graphemePrefix(GetParam().text, GetParam().count);
    // Converting *prefix into a std::string lets it be compared with the expected optional string.
    EXPECT_EQ(prefix ? std::optional<std::string>(*prefix) : std::nullopt, GetParam().prefix);
}

// Asking for more characters than there are gives the whole text. Because CR LF is one character,
// two characters of "a\r\nb" end after the LF. An invalid byte gives nothing even when it lies
// beyond the cut.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphemePrefix,
    ::testing::Values(PrefixCase{"Empty", "", 3, ""}, PrefixCase{"NoneWanted", "abc", 0, ""},
                      PrefixCase{"Shorter", "abc", 5, "abc"}, PrefixCase{"Exact", "abc", 3, "abc"},
                      PrefixCase{"Ascii", "abcdef", 2, "ab"},
                      PrefixCase{"CombiningMarkStays", "a" + kDecomposedE + "b", 2,
                                 "a" + kDecomposedE},
                      PrefixCase{"ZwjFamilyWhole", repeated(kFamily, 3), 2, repeated(kFamily, 2)},
                      PrefixCase{"CrLfIsOne", "a\r\nb", 2, "a\r\n"},
                      PrefixCase{"InvalidByte", "ab\xff", 1, std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vx
