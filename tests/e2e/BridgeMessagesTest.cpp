/*
 * Sends unknown ops and malformed messages through the page's real relay in a single run and
 * checks that each one gets exactly its expected error text. Each case becomes one step, and
 * answers are matched to cases by position.
 */
#include <gtest/gtest.h>

#include "BridgeFixture.h"

namespace vx::e2e {
namespace {

// One case: a label printed on failure, the body posted as it stands, and the exact error text
// expected back.
struct MessageCase {
    const char* what;
    Json body;
    const char* error;
};

class BridgeMessagesTest : public BridgeFixture {};

// Whatever a page posts, through the real relay, comes back as the dispatcher's error text.
TEST_F(BridgeMessagesTest, UnknownOpsAndBadMessagesAnswerErrors) {
    const std::vector<MessageCase> cases = {
        {"an op of no row", Json{{"op", "dbx"}}, "Unknown call: dbx"},
        {"ops are compared exactly", Json{{"op", "DB"}, {"act", "get"}}, "Unknown call: DB"},
        {"the empty op", Json{{"op", ""}}, "Unknown call: "},
        {"an op with blanks, as sent", Json{{"op", " db "}}, "Unknown call:  db "},
        {"an array", Json::array({"db", "get"}), "Bad message"},
        {"a text", Json("db"), "Bad message"},
        {"null", Json(nullptr), "Bad message"},
        {"no op", Json{{"act", "get"}}, "Bad message"},
        {"an op that is a number", Json{{"op", 5}}, "Bad message"},
    };
    open("test/bridge.html", "window.__vxRunSteps");
    Json steps = Json::array();
    for (const auto& message : cases) steps.push_back(Json{{"call", message.body}});
    Json results = runSteps(steps);
    // The count is asserted before indexing, so a short answer list cannot be read past its end.
    ASSERT_TRUE(results.is_array() && results.size() == cases.size()) << results.dump();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(results[i], (Json{{"error", cases[i].error}})) << cases[i].what;
    }
}

}  // namespace
}  // namespace vx::e2e
