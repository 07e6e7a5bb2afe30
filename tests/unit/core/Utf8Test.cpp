#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace vx
