#include <gtest/gtest.h>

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
}

TEST(JsonTest, ParseJsonReadsAnyValue) {
    EXPECT_EQ(parseJson(R"({"a":[1,"x",null]})"), Json({{"a", {1, "x", nullptr}}}));
    EXPECT_EQ(parseJson("null"), Json(nullptr));
    EXPECT_EQ(parseJson(" \"text\" "), Json("text"));
}

}  // namespace
}  // namespace vx
