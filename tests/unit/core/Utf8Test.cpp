/*
 * Tests repairedUtf8, nulFreeText and isValidUtf8. repairedUtf8 keeps well-formed text and puts
 * kReplacement in place of ill-formed parts. A cut-short sequence is replaced once as a whole,
 * while the Overlong, Surrogate and AboveUnicode rows get one replacement per byte. nulFreeText
 * also replaces each NUL byte, since a NUL would end the C string the engine receives. isValidUtf8
 * checks ASCII eight bytes at a time, so its cases put faults at the edges of such runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Json.h"
#include "core/Utf8.h"

namespace vx {
namespace {

struct RepairCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class Utf8Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Utf8Repair, ReplacesEachIllFormedPartOnce) {
    EXPECT_EQ(repairedUtf8(GetParam().bytes), GetParam().text);
}

const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Repair,
    ::testing::Values(RepairCase{"Ascii", "{\"a\":1}", "{\"a\":1}"},
                      RepairCase{"WellFormed", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8D",
                                 "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8D"},
                      RepairCase{"StrayContinuation", "a\x80z", "a" + kReplacement + "z"},
                      RepairCase{"TruncatedThenAscii", "\xE2\x82z", kReplacement + "z"},
                      RepairCase{"TruncatedAtEnd", "a\xF0\x9F\x91", "a" + kReplacement},
                      RepairCase{"Overlong", "\xC0\xAF", kReplacement + kReplacement},
                      RepairCase{"Surrogate", "\xED\xA0\x80",
                                 kReplacement + kReplacement + kReplacement},
                      RepairCase{"AboveUnicode", "\xF4\x90\x80\x80",
                                 kReplacement + kReplacement + kReplacement + kReplacement}),
    [](const auto& info) { return std::string(info.param.name); });

// What reaches the engine as a C string: a NUL inside would end it there.
TEST(Utf8Test, NulFreeTextReplacesEachNulAndIllFormedPart) {
    EXPECT_EQ(nulFreeText("Unknown call: dbx"), "Unknown call: dbx");
    // The length 17 keeps the NUL inside the string; a plain literal would end there.
    EXPECT_EQ(nulFreeText(std::string("Unknown call: x\0y", 17)),
              "Unknown call: x" + kReplacement + "y");
    EXPECT_EQ(nulFreeText(std::string("\0\0", 2)), kReplacement + kReplacement);
    EXPECT_EQ(nulFreeText("a\xff"), "a" + kReplacement);
}

// ASCII is checked eight bytes at a time: faults just before, inside and after such runs.
TEST(Utf8Test, FaultsAroundRunsOfAsciiAreFound) {
    const std::string eight = "abcdefgh";
    struct Utf8Case {
        std::string text;
        bool valid;
    };
    // Faults sit at offset 8 just after a run, at offset 0 before one, inside the first eight
    // bytes, and in a sequence cut short after 16 ASCII bytes.
    const std::vector<Utf8Case> cases = {
        {"", true},
        {eight, true},
        {eight + eight + "abc", true},
        {"\x7f" + eight, true},
        {"caf\xC3\xA9" + eight + "\xE2\x82\xAC" + eight, true},
        {eight + "\xF0\x9F\x98\x80", true},
        {eight + "\xff", false},
        {"\xff" + eight, false},
        {"abc\x80" + eight, false},
        {eight + eight + "\xE2\x82", false},          // cut short
        {eight + "\xED\xA0\x80" + eight, false},      // a surrogate
        {eight + "\xC0\xAF", false},                  // overlong
        {eight + "\xF4\x90\x80\x80" + eight, false},  // above U+10FFFF
    };
    for (const auto& text : cases) {
        // Dumping with error_handler_t::replace and ASCII-only output lets the failure message
        // show invalid bytes as escapes instead of throwing.
        EXPECT_EQ(isValidUtf8(text.text), text.valid)
            << Json(text.text).dump(-1, ' ', true, Json::error_handler_t::replace);
    }
}

}  // namespace
}  // namespace vx
