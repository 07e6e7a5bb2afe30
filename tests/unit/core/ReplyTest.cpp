/*
 * Tests Reply, a handle that passes one answer to a sink callback given when it is made. Each test
 * builds replies whose sink appends to answers, then checks how many entries arrived and what they
 * held. The tests require that only the first value or error reaches the sink, and that a pending
 * reply sends Reply::kUnansweredError when destroyed or overwritten. They also require that moving
 * hands the answer on without sending one, and that a default-made reply drops everything.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Reply.h"

namespace vx {
namespace {

// One sink call as the test sees it.
struct Answer {
    std::optional<Json> value;
    std::optional<std::string> error;
};

// Records every call of the sinks it makes.
class ReplyTest : public ::testing::Test {
protected:
    Reply makeReply() {
        // The sink captures this, so a reply from makeReply must not outlive the fixture; every
        // test here keeps them within the test body.
        return Reply([this](std::optional<Json> value, std::optional<std::string> error) {
            answers.push_back({std::move(value), std::move(error)});
        });
    }

    std::vector<Answer> answers;
};

TEST_F(ReplyTest, AnswersOnceWithTheFirstValue) {
    {
        // Scoped so the destructor runs before the count is checked; if the destructor answered
        // again, a second entry would show up.
        Reply reply = makeReply();
        EXPECT_TRUE(reply.pending());
        reply.value("ok");
        EXPECT_FALSE(reply.pending());
        reply.value("again");
        reply.error("late");
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, Json("ok"));
    EXPECT_EQ(answers[0].error, std::nullopt);
}

TEST_F(ReplyTest, AnswersOnceWithTheFirstError) {
    {
        Reply reply = makeReply();
        reply.error("Bad record");
        reply.value("ok");
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, std::nullopt);
    EXPECT_EQ(answers[0].error, "Bad record");
}

TEST_F(ReplyTest, ErrorWinsOverValueAndNeitherGivesNull) {
    // Each temporary is destroyed at the end of its statement, so each answer is recorded before
    // the next line runs.
    makeReply().answer(Json("value"), "error");
    makeReply().answer(std::nullopt, std::nullopt);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].value, std::nullopt);
    EXPECT_EQ(answers[0].error, "error");
    EXPECT_EQ(answers[1].value, Json(nullptr));
    EXPECT_EQ(answers[1].error, std::nullopt);
}

TEST_F(ReplyTest, DroppedUnansweredAnswersTheUnansweredError) {
    { Reply reply = makeReply(); }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, std::nullopt);
    EXPECT_EQ(answers[0].error, Reply::kUnansweredError);
}

TEST_F(ReplyTest, MovingHandsOverTheAnswerWithoutAnsweringTwice) {
    {
        Reply first = makeReply();
        Reply second(std::move(first));
        // A moved-from reply is no longer pending, so its destructor at the end of the block sends
        // nothing.
        EXPECT_FALSE(first.pending());
        EXPECT_TRUE(second.pending());
        Reply third;
        third = std::move(second);
        EXPECT_TRUE(answers.empty());
        third.value(1);
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, Json(1));
}

TEST_F(ReplyTest, AssigningOverAPendingReplyAnswersTheOldOne) {
    Reply kept = makeReply();
    // Move-assigning a fresh reply over a pending one first answers the old one with the
    // unanswered error, then keeps the new sink pending.
    kept = makeReply();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, Reply::kUnansweredError);
    kept.value("ok");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].value, Json("ok"));
}

TEST_F(ReplyTest, SelfMoveAssignmentKeepsTheReply) {
    Reply reply = makeReply();
    Reply& alias = reply;
    // A self move must neither answer nor drop the sink, unlike the assignment in the test above.
    reply = std::move(alias);
    EXPECT_TRUE(reply.pending());
    EXPECT_TRUE(answers.empty());
}

TEST_F(ReplyTest, AReplyNobodyWaitsForIgnoresAnswers) {
    // Made with no sink, so it is never pending and its answers go nowhere.
    Reply reply;
    EXPECT_FALSE(reply.pending());
    reply.value("ignored");
    reply.error("ignored");
    EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace vx
