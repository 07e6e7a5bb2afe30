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

TEST_P(SourceBlobHeader, EscapesBackslashesQuotesAndControlCharacters) {
    EXPECT_EQ(sourceBlobHeader(GetParam().key), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SourceBlobHeader,
    ::testing::Values(HeaderCase{"k1", R"({"k":"k1","b64":")"},
                      HeaderCase{R"(a"b)", R"({"k":"a\"b","b64":")"},
                      HeaderCase{R"(a\b)", R"({"k":"a\\b","b64":")"},
                      // The backslash is doubled before the quote gets its own.
                      HeaderCase{R"(\")", R"({"k":"\\\"","b64":")"},
                      HeaderCase{"a\x03\n\x1F", R"({"k":"a\u0003\u000a\u001f","b64":")"},
                      // Nothing else is escaped: a slash, DEL and a non-ASCII letter stay.
                      HeaderCase{"a/\x7F\xC3\xA9", "{\"k\":\"a/\x7F\xC3\xA9\",\"b64\":\""}));

// Found by fuzzing: a key of control characters made a blob file that did not parse.
TEST(SourceBlobHeader, AnyKeyMakesAJsonObjectThatNamesIt) {
    for (const std::string key : {std::string(R"(say "hi" \o/)"), std::string(40, '\x03'),
                                  std::string("tab\there\r\n"), std::string("\0x", 2)}) {
        auto parsed = parseJson(sourceBlobHeader(key) + "QUJD" + std::string(kSourceBlobFooter));
        ASSERT_TRUE(parsed.has_value()) << key;
        EXPECT_EQ(parsed->at("k"), key);
        EXPECT_EQ(parsed->at("b64"), "QUJD");
    }
}

}  // namespace
}  // namespace vx
