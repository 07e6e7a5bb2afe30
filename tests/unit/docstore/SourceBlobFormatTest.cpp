/*
 * Tests sourceBlobHeader, which writes the opening of a JSON object with the key in k and an open
 * b64 string. Base64 text and kSourceBlobFooter then complete the object. Only backslashes and
 * quotes in the key are escaped, backslashes first, so a key holding both still parses back to
 * itself. The file also runs the Utf8Repair table of repairedUtf8 cases with content/Utf8Repair.h
 * included.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/SourceBlob.h"
#include "content/Utf8Repair.h"
#include "core/Json.h"

namespace vx {
namespace {

struct HeaderCase {
    std::string key;
    std::string header;
};

class SourceBlobHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SourceBlobHeader, EscapesBackslashesThenQuotes) {
    EXPECT_EQ(sourceBlobHeader(GetParam().key), GetParam().header);
}

// Each expected header ends inside the open b64 string; nothing after it is part of the header.
INSTANTIATE_TEST_SUITE_P(
    Keys, SourceBlobHeader,
    ::testing::Values(HeaderCase{"k1", R"({"k":"k1","b64":")"},
                      HeaderCase{R"(a"b)", R"({"k":"a\"b","b64":")"},
                      HeaderCase{R"(a\b)", R"({"k":"a\\b","b64":")"},
                      // The backslash is doubled before the quote gets its own.
                      HeaderCase{R"(\")", R"({"k":"\\\"","b64":")"},
                      // Nothing else is escaped: a slash and a non-ASCII letter stay.
                      HeaderCase{"a/\xC3\xA9", "{\"k\":\"a/\xC3\xA9\",\"b64\":\""}));

TEST(SourceBlobHeader, KeyWithQuoteAndBackslashMakesAJsonObject) {
    std::string key = R"(say "hi" \o/)";
    // Parsing succeeds only if the footer closes both the string and the object; b64 must then
    // equal the payload exactly.
    auto parsed = parseJson(sourceBlobHeader(key) + "QUJD" + std::string(kSourceBlobFooter));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->at("k"), key);
    EXPECT_EQ(parsed->at("b64"), "QUJD");
}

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

// An ill-formed part is replaced, not dropped: a cut-short sequence gets one replacement and the
// next ASCII byte is kept.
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
