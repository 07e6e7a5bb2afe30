/*
 * Table-driven tests for three percent-encoders and two decoders. The encoders differ only in
 * which characters they leave as they are: Unicode letters, marks and numbers; ASCII alphanumerics
 * plus hyphen and underscore; or the URL query set minus its item separators. Each encoder escapes
 * every other character byte by byte in upper-case hex, and refuses input that is not valid UTF-8.
 * One decoder leaves malformed escapes as text. The other refuses them, and also refuses any
 * result that is not UTF-8.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/PercentEncoding.h"

namespace vx {
namespace {

struct EncodingCase {
    std::string input;
    // nullopt means the function is expected to refuse the input outright.
    std::optional<std::string> expected;
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& out, const EncodingCase& c) {
    return out << '"' << c.input << '"';
}

class AlphanumericsEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(AlphanumericsEncoding, EscapesAllButLettersMarksAndNumbers) {
    // Non-ASCII letters, marks and numbers pass through whole, while other non-ASCII characters
    // become one escape per UTF-8 byte. For example, the euro sign becomes three escapes, and the
    // 5 after it stays.
    EXPECT_EQ(percentEncodeAlphanumerics(GetParam().input), GetParam().expected)
        << GetParam().input;
}

// The last five inputs each break UTF-8 in a different way, from a stray 0xFF byte to a multi-byte
// sequence cut short at the end. Each must give nullopt rather than a partial encoding.
INSTANTIATE_TEST_SUITE_P(
    Table, AlphanumericsEncoding,
    ::testing::Values(
        EncodingCase{"", ""}, EncodingCase{"abcXYZ019", "abcXYZ019"},
        EncodingCase{"a b/c", "a%20b%2Fc"},
        // Unreserved URL punctuation is escaped too, as is the escape character itself.
        EncodingCase{"-_.~%", "%2D%5F%2E%7E%25"},
        EncodingCase{"!\"#$&'()*+,:;<=>?@[\\]^`{|}",
                     "%21%22%23%24%26%27%28%29%2A%2B%2C%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C"
                     "%7D"},
        // Letters of any script stay.
        EncodingCase{"\u00e9t\u00e9", "\u00e9t\u00e9"},
        EncodingCase{"\u65e5\u672c", "\u65e5\u672c"}, EncodingCase{"\u0416\u03a9", "\u0416\u03a9"},
        // A combining mark (Mn) after a letter stays.
        EncodingCase{"e\u0301", "e\u0301"},
        // Numbers of other scripts: Arabic-Indic digit (Nd), Roman numeral (Nl), one half (No).
        EncodingCase{"\u0663\u216b\u00bd", "\u0663\u216b\u00bd"},
        // Symbols and spaces outside ASCII are escaped byte by byte.
        EncodingCase{"\U0001F600", "%F0%9F%98%80"}, EncodingCase{"a\u00a0b", "a%C2%A0b"},
        EncodingCase{"\u20ac5", "%E2%82%AC5"}, EncodingCase{std::string("a\0b", 3), "a%00b"},
        // Text that is not UTF-8 cannot be encoded.
        EncodingCase{"\xff", std::nullopt}, EncodingCase{"ab\xc3", std::nullopt},
        EncodingCase{"\xc0\xaf", std::nullopt}, EncodingCase{"\xed\xa0\x80", std::nullopt},
        EncodingCase{"\xf4\x90\x80\x80", std::nullopt}));

class RecordKeyEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(RecordKeyEncoding, KeepsOnlyAsciiAlphanumericsHyphenAndUnderscore) {
    // The dot is escaped, so ".." and "../x" can never come out as a path step or contain a slash.
    // The hyphen and underscore are the only punctuation kept.
    EXPECT_EQ(percentEncodeRecordKey(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordKeyEncoding,
    ::testing::Values(EncodingCase{"Letter (final).docx", "Letter%20%28final%29%2Edocx"},
                      EncodingCase{"a-b_C9", "a-b_C9"}, EncodingCase{"..", "%2E%2E"},
                      EncodingCase{"../x", "%2E%2E%2Fx"}, EncodingCase{"~%", "%7E%25"},
                      EncodingCase{"\"\\", "%22%5C"}, EncodingCase{"\u00e9", "%C3%A9"},
                      EncodingCase{"\U0001F600", "%F0%9F%98%80"},
                      EncodingCase{std::string("a\0b", 3), "a%00b"},
                      EncodingCase{"\xff", std::nullopt}, EncodingCase{"a\xe2\x82", std::nullopt}));

class QueryValueEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(QueryValueEncoding, KeepsTheQuerySetLessItemSeparatorsAndPlus) {
    // Unlike the other two encoders, this one keeps most URL punctuation. It escapes "&", "+",
    // "=", "#" and "%", which would otherwise change how a query is split or read. It also escapes
    // characters that are not allowed in a URL at all.
    EXPECT_EQ(percentEncodeQueryValue(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, QueryValueEncoding,
    ::testing::Values(EncodingCase{"a b", "a%20b"}, EncodingCase{"", ""},
                      // Separators a value must keep as its own text.
                      EncodingCase{"Q&A", "Q%26A"}, EncodingCase{"1+1=2", "1%2B1%3D2"},
                      EncodingCase{"#x%", "%23x%25"},
                      EncodingCase{"-._~!$'()*,;:@/?", "-._~!$'()*,;:@/?"},
                      EncodingCase{"<\\\"[]{}|^`>", "%3C%5C%22%5B%5D%7B%7D%7C%5E%60%3E"},
                      EncodingCase{"\u00e9\U0001F600", "%C3%A9%F0%9F%98%80"},
                      EncodingCase{std::string("a\0b", 3), "a%00b"},
                      EncodingCase{"a\xe2\x82", std::nullopt}));

// A "%" not followed by two hex digits is copied as it is. In "%%41", the first "%" stays and
// "%41" still decodes to "A". Lower-case hex is accepted, and "+" is not turned into a space.
TEST(PercentDecodeTest, DecodesEscapesAndKeepsMalformedOnes) {
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"},
        {"%2f%2F", "//"},
        {"%C3%A9", "\u00e9"},
        {"%", "%"},
        {"%4", "%4"},
        {"100%", "100%"},
        {"%zz", "%zz"},
        {"%%41", "%A"},
        {"a+b", "a+b"},
        {"%00", std::string(1, '\0')},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(percentDecode(input), expected) << input;
}

TEST(PercentDecodeTest, UndoesBothEncodings) {
    const std::string text = "Letter (final) \u00e9\u0301 \U0001F600 100%.docx";
    // Dereferences without checking, since the text is valid UTF-8 and both encoders accept it.
    // Decoding must then give back the exact original bytes.
    EXPECT_EQ(percentDecode(*percentEncodeAlphanumerics(text)), text);
    EXPECT_EQ(percentDecode(*percentEncodeRecordKey(text)), text);
}

TEST(PercentDecodeTest, Utf8DecodingRefusesMalformedEscapesAndBrokenText) {
    // Anything the lenient decoder would copy as it is gives nullopt here. A well-formed escape
    // that yields bytes which are not UTF-8, such as a lone %C3, is refused too. So is a raw byte
    // of that kind in the input.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a%20b", "a b"},
        {"%C3%A9t%C3%A9", "\u00e9t\u00e9"},
        {"%2f", "/"},
        {"plain", "plain"},
        {"", ""},
        {"%41%", std::nullopt},
        {"100%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%C3", std::nullopt},
        {"%FF", std::nullopt},
        {"caf\xff", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(percentDecodeUtf8(input), expected) << input;
    }
}

}  // namespace
}  // namespace vx
