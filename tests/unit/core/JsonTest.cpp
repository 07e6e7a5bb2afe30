#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"

namespace vx {
namespace {

TEST(JsonTest, StringMemberIsTextOnly) {
    const Json object = {{"text", "a"}, {"number", 7}, {"empty", ""}};
    EXPECT_EQ(stringMember(object, "text"), "a");
    EXPECT_EQ(stringMember(object, "empty"), "");
    EXPECT_EQ(stringMember(object, "number"), std::nullopt);
    EXPECT_EQ(stringMember(object, "missing"), std::nullopt);
    EXPECT_EQ(stringMember(Json::array({"text"}), "text"), std::nullopt);
    EXPECT_EQ(stringMember(Json("text"), "text"), std::nullopt);
}

TEST(JsonTest, BoolMemberFallsBackForMissingOrMistyped) {
    const Json object = {{"yes", true}, {"no", false}, {"one", 1}, {"text", "true"}};
    EXPECT_TRUE(boolMember(object, "yes"));
    EXPECT_FALSE(boolMember(object, "no", true));
    EXPECT_TRUE(boolMember(object, "one", true));
    EXPECT_FALSE(boolMember(object, "one"));
    EXPECT_TRUE(boolMember(object, "text", true));
    EXPECT_TRUE(boolMember(object, "missing", true));
    EXPECT_TRUE(boolMember(Json(nullptr), "yes", true));
}

TEST(JsonTest, CompactJsonHasNoWhitespace) {
    const Json value = {{"a", Json::array({1, 2})}, {"b", {{"c", "d e"}}}};
    EXPECT_EQ(compactJson(value), R"({"a":[1,2],"b":{"c":"d e"}})");
}

TEST(JsonTest, CompactJsonReplacesInvalidUtf8InsteadOfThrowing) {
    const Json value = std::string(
        "a\xff"
        "b");
    EXPECT_EQ(compactJson(value),
              "\"a\xEF\xBF\xBD"
              "b\"");
}

TEST(JsonTest, ParseJsonGivesNothingOnSyntaxErrors) {
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{} x", "nul", "'a'"}) {
        EXPECT_EQ(parseJson(text), std::nullopt) << text;
    }
    // What follows a NUL byte is not skipped.
    for (const std::string& text :
         {std::string("2\0x", 3), std::string("{\"a\":1}\0", 8), std::string("\0", 1)}) {
        EXPECT_EQ(parseJson(text), std::nullopt);
        EXPECT_FALSE(isJsonText(text));
    }
}

// A page's JSON.stringify writes a lone UTF-16 surrogate as its escape; such a text is read with
// U+FFFD in its place rather than refused whole.
TEST(JsonTest, LoneSurrogateEscapesReadAsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct SurrogateCase {
        std::string text;
        std::string value;
    };
    const std::vector<SurrogateCase> cases = {
        {R"({"op":"db","json":"a\ud800b"})", "a" + replacement + "b"},
        {R"({"op":"db","json":"\uDC00"})", replacement},
        {R"({"op":"db","json":"\udc00\ud800"})", replacement + replacement},
        {R"({"op":"db","json":"\ud800\ud800\udc00"})", replacement + "\xF0\x90\x80\x80"},
        {R"({"op":"db","json":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
        // An escaped backslash before "ud800" is text, not an escape.
        {R"({"op":"db","json":"\\ud800"})", "\\ud800"},
        {R"({"op":"db","json":"\\\ud800"})", "\\" + replacement},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(isJsonText(text));
        const auto parsed = parseJson(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(stringMember(*parsed, "json"), value);
    }
    // Still not JSON for other reasons.
    for (const char* text : {R"({"a":"\ud800)", R"({"a":"\ud80"})", R"(\ud800)"}) {
        EXPECT_FALSE(isJsonText(text)) << text;
        EXPECT_EQ(parseJson(text), std::nullopt) << text;
    }
}

TEST(JsonTest, ParseJsonReadsAnyValue) {
    EXPECT_EQ(parseJson(R"({"a":[1,"x",null]})"), Json({{"a", {1, "x", nullptr}}}));
    EXPECT_EQ(parseJson("null"), Json(nullptr));
    EXPECT_EQ(parseJson(" \"text\" "), Json("text"));
}

// `depth` arrays or objects, one inside the other, around a value.
std::string nested(std::size_t depth, bool objects, std::string_view inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += objects ? R"({"a":)" : "[";
    text += inner;
    text.append(depth, objects ? '}' : ']');
    return text;
}

// Copying and writing a value recurse once per level: a value deeper than the bound is refused
// like a syntax error, by parseJson and isJsonText alike, however deep it goes.
TEST(JsonTest, ValuesNestedDeeperThanTheBoundAreRefused) {
    struct DepthCase {
        std::size_t depth;
        bool objects;
        bool reads;
    };
    const std::vector<DepthCase> cases = {
        {kMaxJsonDepth, false, true},      {kMaxJsonDepth, true, true},
        {kMaxJsonDepth + 1, false, false}, {kMaxJsonDepth + 1, true, false},
        {1'000'000, false, false},         {1'000'000, true, false},
    };
    for (const auto& [depth, objects, reads] : cases) {
        SCOPED_TRACE(testing::Message() << depth << (objects ? " objects" : " arrays"));
        const std::string text = nested(depth, objects);
        EXPECT_EQ(isJsonText(text), reads);
        const auto parsed = parseJson(text);
        ASSERT_EQ(parsed.has_value(), reads);
        if (reads) {
            EXPECT_EQ(compactJson(*parsed), text);
        }
    }
    // Depth counts nesting, not containers side by side; a lone surrogate changes nothing.
    std::string wide = "[";
    for (int i = 0; i < 1000; ++i) wide += nested(kMaxJsonDepth - 1, false) + ",";
    wide += "1]";
    EXPECT_TRUE(parseJson(wide));
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1, false, R"("\ud800")")));
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, false, R"("\ud800")")));
    // An unclosed deep text is a syntax error, not a crash.
    EXPECT_FALSE(parseJson(std::string(1'000'000, '[')));
}

}  // namespace
}  // namespace vx
