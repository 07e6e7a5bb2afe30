/*
 * Checks the line protocol. LineBuffer splits incoming reads into lines at '\n', holds any
 * unfinished tail, and drops a line longer than its limit even when it spans several reads.
 * parseMessageLine accepts only a single JSON object, and messageLine writes one as a compact
 * line.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "shared/LineProtocol.h"

namespace vx {
namespace {

namespace lp = line_protocol;

// linesPerRead[i] is what append returns for reads[i]; pendingAfter is the held byte count at the
// end, and the default limit means no limit.
struct SplitCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::vector<std::string>> linesPerRead;
    std::size_t pendingAfter;
    std::size_t maxLineBytes = std::numeric_limits<std::size_t>::max();
};

class LineBufferSplits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineBufferSplits, TakesEveryCompleteLineInOrder) {
    const auto& c = GetParam();
    LineBuffer buffer(c.maxLineBytes);
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        EXPECT_EQ(buffer.append(c.reads[i]), c.linesPerRead[i]) << "read " << i;
    }
    EXPECT_EQ(buffer.pendingBytes(), c.pendingAfter);
}

// With a limit of 3, "abc" is kept but "abcd" is dropped. Once a line passes the limit its bytes
// are discarded up to its line feed, so "ab","cd","efgh","ij\n" hold nothing, and "abcdef\nxy"
// leaves only the 2 bytes of "xy".
INSTANTIATE_TEST_SUITE_P(
    Reads, LineBufferSplits,
    ::testing::Values(
        SplitCase{"TwoLinesInOneRead", {"{\"a\":1}\n{\"b\":2}\n"}, {{"{\"a\":1}", "{\"b\":2}"}}, 0},
        SplitCase{
            "OneLineOverTwoReads", {"{\"cmd\":", "\"hide\"}\n"}, {{}, {"{\"cmd\":\"hide\"}"}}, 0},
        SplitCase{"LineFeedAloneInItsRead", {"abc", "\n"}, {{}, {"abc"}}, 0},
        SplitCase{"EmptyLinesAreLines", {"\n\nx\n"}, {{"", "", "x"}}, 0},
        SplitCase{"TailWaits", {"a\nbc"}, {{"a"}}, 2},
        SplitCase{"CarriageReturnKept", {"a\r\n"}, {{"a\r"}}, 0},
        SplitCase{"ManyReadsOneByte", {"x", "y", "\n", "z"}, {{}, {}, {"xy"}, {}}, 1},
        SplitCase{"LineAtTheLimitKept", {"abc\n"}, {{"abc"}}, 0, 3},
        SplitCase{"LongLineDroppedTheNextKept", {"abcd\nok\n"}, {{"ok"}}, 0, 3},
        SplitCase{"LongLineOverReadsHeldNowhere",
                  {"ab", "cd", "efgh", "ij\nok\n"},
                  {{}, {}, {}, {"ok"}},
                  0,
                  3},
        SplitCase{
            "LineFeedOfALongLineInItsOwnRead", {"abcdef", "\n", "ok\n"}, {{}, {}, {"ok"}}, 0, 3},
        SplitCase{"ShortTailAfterADroppedLineWaits", {"abcdef\nxy"}, {{}}, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
    const char* name;
    std::string line;
    bool isMessage;
};

class MessageLines : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MessageLines, OnlyObjectsAreMessages) {
    EXPECT_EQ(lp::parseMessageLine(GetParam().line).has_value(), GetParam().isMessage);
}

// A single trailing carriage return is accepted; two objects on one line are not.
INSTANTIATE_TEST_SUITE_P(
    Lines, MessageLines,
    ::testing::Values(ParseCase{"Object", R"({"cmd":"show","kind":"watch"})", true},
                      ParseCase{"ObjectWithCarriageReturn", "{\"event\":\"ready\"}\r", true},
                      ParseCase{"EmptyObject", "{}", true}, ParseCase{"Empty", "", false},
                      ParseCase{"Array", "[1,2]", false}, ParseCase{"Number", "7", false},
                      ParseCase{"Text", "\"show\"", false}, ParseCase{"Null", "null", false},
                      ParseCase{"Broken", "{\"cmd\":", false},
                      ParseCase{"TwoValues", "{} {}", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageLine, IsCompactWithOneLineFeedAtTheEnd) {
    // The line feed inside the url must be escaped, so the only '\n' is the terminator; the substr
    // round trip shows the text parses back to the same value.
    const Json event = {{"event", "browser"}, {"url", "https://example.com/a\nb"}};
    const auto line = lp::messageLine(event);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->back(), '\n');
    EXPECT_EQ(line->find('\n'), line->size() - 1);
    EXPECT_EQ(line->find(' '), std::string::npos);
    EXPECT_EQ(lp::parseMessageLine(line->substr(0, line->size() - 1)), event);
}

// Arrays and strings give no line at all.
TEST(MessageLine, RefusesAnythingButAnObject) {
    EXPECT_FALSE(lp::messageLine(Json::array({1})));
    EXPECT_FALSE(lp::messageLine(Json("ready")));
}

}  // namespace
}  // namespace vx
