/*
 * Table tests for jsonLiteral and scriptCall, which turn Json values into text that a page script
 * can evaluate. The literal rows require compact output, escaped slashes in keys and values,
 * escaped control characters, and invalid UTF-8 replaced. A NaN, an infinity or binary data
 * anywhere in a value turns the whole literal into null. The call rows require each call to be
 * guarded by a check on the window member, so a page without the function evaluates the guard and
 * does nothing. PrintTo and the name lambda show each row by its name.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/ScriptCall.h"

namespace vx {
namespace {

struct LiteralCase {
    const char* name;
    Json value;
    std::string expected;
};

// Prints only the row name, so gtest does not dump the raw Json and bytes when a case fails.
void PrintTo(const LiteralCase& row, std::ostream* out) {
    *out << row.name;
}

class JsonLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(JsonLiteralTest, WritesTheValueForAScript) {
    EXPECT_EQ(jsonLiteral(GetParam().value), GetParam().expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The lambda makes each row name a test name, so names must be unique and use only letters, digits
// and underscores. The InvalidUtf8 strings are split after each hex escape because a following b
// would otherwise be read as one more hex digit of that escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonLiteralTest,
    ::testing::Values(
        LiteralCase{"TextIsQuoted", "say \"hi\"", R"("say \"hi\"")"},
        LiteralCase{"NumberIsBare", 2.5, "2.5"}, LiteralCase{"IntegerIsBare", -7, "-7"},
        LiteralCase{"Boolean", true, "true"}, LiteralCase{"Null", nullptr, "null"},
        LiteralCase{"DictionaryIsCompact",
                    Json{{"a", Json::array({1, "b"})}, {"c", {{"d", false}}}},
                    R"({"a":[1,"b"],"c":{"d":false}})"},
        LiteralCase{"EmptyDictionary", Json::object(), "{}"},
        LiteralCase{"SlashIsEscapedInValuesAndKeys", Json{{"a/b", "</script>"}},
                    R"({"a\/b":"<\/script>"})"},
        LiteralCase{"InvalidUtf8IsReplaced",
                    std::string("a\xff"
                                "b"),
                    "\"a\xEF\xBF\xBD"
                    "b\""},
        LiteralCase{"ControlCharactersAreEscaped", "line\nbreak\t", R"("line\nbreak\t")"},
        LiteralCase{"NaNCannotBeWritten", kNaN, "null"},
        LiteralCase{"InfinityDeepInsideCannotBeWritten",
                    Json{{"ok", 1}, {"list", Json::array({1, Json{{"x", -kInfinity}}})}}, "null"},
        LiteralCase{"BinaryCannotBeWritten", Json::binary({1, 2, 3}), "null"}),
    [](const auto& info) { return std::string(info.param.name); });

// function may be a dotted path; arguments are each written as a literal and joined with a comma
// and a space.
struct CallCase {
    const char* name;
    const char* function;
    std::vector<Json> arguments;
    std::string expected;
};

void PrintTo(const CallCase& row, std::ostream* out) {
    *out << row.name;
}

class ScriptCallTest : public ::testing::TestWithParam<CallCase> {};

// The member row shows that the guard tests the object before the dot rather than the full path.
TEST_P(ScriptCallTest, GuardsTheCallSoAPageWithoutTheFunctionDoesNothing) {
    EXPECT_EQ(scriptCall(GetParam().function, GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCallTest,
    ::testing::Values(
        CallCase{"NoArguments", "vxIncoming", {}, "window.vxIncoming && window.vxIncoming()"},
        CallCase{"OneDictionary",
                 "vxOrbVoice",
                 {Json{{"state", "partial"}, {"text", "a/b"}}},
                 R"(window.vxOrbVoice && window.vxOrbVoice({"state":"partial","text":"a\/b"}))"},
        CallCase{
            "SeveralArguments", "vxKey", {"z", true}, R"(window.vxKey && window.vxKey("z", true))"},
        CallCase{"MemberGuardedByItsObject",
                 "vxOrb.applySettings",
                 {Json{{"face", "orb"}}},
                 R"(window.vxOrb && window.vxOrb.applySettings({"face":"orb"}))"},
        CallCase{"UnwritableArgumentIsNull",
                 "vxOrbVoice",
                 {kNaN},
                 "window.vxOrbVoice && window.vxOrbVoice(null)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
