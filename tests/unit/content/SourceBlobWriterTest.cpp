#include <gtest/gtest.h>

#include <string>

#include "content/SourceBlobWriter.h"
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
    auto parsed = parseJson(sourceBlobHeader(key) + "QUJD" + std::string(kSourceBlobFooter));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->at("k"), key);
    EXPECT_EQ(parsed->at("b64"), "QUJD");
}

}  // namespace
}  // namespace vx
