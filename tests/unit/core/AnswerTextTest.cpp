/*
 * Checks how an answer value becomes text: a string goes out as itself and any other value as
 * compact JSON. It also checks which answers count as large.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AnswerText.h"

namespace vx {
namespace {

using namespace std::string_literals;

struct AnswerCase {
    const char* what;
    Json value;
    AnswerText::Kind kind;
    std::string text;
};

// A string is sent unchanged, even with NUL and line separators, unless it is invalid UTF-8. In
// that case it is written as JSON with the bad byte replaced. Object keys come out as a before b,
// though b was given first.
TEST(AnswerTextTest, TextsGoAsThemselvesAndOtherValuesAsJson) {
    const std::vector<AnswerCase> cases = {
        {"a text", Json("ok"), AnswerText::Kind::Text, "ok"},
        {"a text that looks like JSON", Json(R"({"a":1})"), AnswerText::Kind::Text, R"({"a":1})"},
        {"the empty text", Json(""), AnswerText::Kind::Text, ""},
        {"NUL and line separators", Json("a\0b\u2028c"s), AnswerText::Kind::Text, "a\0b\u2028c"s},
        {"bad UTF-8, replaced as JSON writing does", Json("a\xff"s), AnswerText::Kind::Json,
         "\"a\xEF\xBF\xBD\""},
        {"null", Json(nullptr), AnswerText::Kind::Json, "null"},
        {"a Boolean", Json(true), AnswerText::Kind::Json, "true"},
        {"a whole number", Json(-5), AnswerText::Kind::Json, "-5"},
        {"a fraction", Json(0.1), AnswerText::Kind::Json, "0.1"},
        {"nested values", Json{{"b", Json::array({1, "x", nullptr})}, {"a", Json::object()}},
         AnswerText::Kind::Json, R"({"a":{},"b":[1,"x",null]})"},
    };
    for (const auto& answer : cases) {
        AnswerText written = AnswerText::of(answer.value);
        EXPECT_EQ(written.kind, answer.kind) << answer.what;
        EXPECT_EQ(written.text, answer.text) << answer.what;
    }
}

// A single string of exactly kLargeAnswerBytes counts as large, and so do a key of that length and
// an array of that many numbers. A hundred levels of small nesting do not count as large.
TEST(AnswerTextTest, LargeAnswersAreToldWithoutWritingThemOut) {
    const std::string large(kLargeAnswerBytes, 'x');
    Json manyNumbers = Json::array();
    for (std::size_t i = 0; i < kLargeAnswerBytes; ++i) manyNumbers.push_back(i);
    Json deep = Json::array();
    for (int i = 0; i < 100; ++i) deep = Json::array({deep, Json{{"k", i}}});

    EXPECT_FALSE(isLargeAnswer(Json("ok")));
    EXPECT_FALSE(isLargeAnswer(Json{{"ok", true}}));
    EXPECT_FALSE(isLargeAnswer(deep));
    EXPECT_TRUE(isLargeAnswer(Json(large)));
    EXPECT_TRUE(isLargeAnswer(Json::array({1, Json{{"body", large}}})));
    EXPECT_TRUE(isLargeAnswer(Json{{large, 1}}));
    EXPECT_TRUE(isLargeAnswer(manyNumbers));
}

}  // namespace
}  // namespace vx
