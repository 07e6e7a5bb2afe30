/*
 * Tests the "vx" script message bridge from the page to its controller. Every message gets exactly
 * one answer, carrying an error and no value in the cases here. A body that is not an object with
 * a string "op" is answered "Bad message", and an unknown op is answered "Unknown call: " followed
 * by the op. Once the controller is gone, the bridge answers "App is closing". The WeakHandler
 * holds its controller only weakly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControllerFixture.h"
#include "webhost/WeakHandler.h"

namespace vx::test {
namespace {

class PageBridgeTest : public ControllerFixture {};

struct BridgeCase {
    std::string body;
    std::string error;
};

class BridgeAnswerTest : public ControllerFixture,
                         public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(BridgeAnswerTest, AnswersEveryMessageOnceWithAnError) {
    auto controller = shownController();

    auto answer =
        webViewOf(*controller)
            .deliverMessage("vx", Json::parse(GetParam().body),
                            FrameInfo{true, "vxoffice://app/index.html", "vxoffice://app"});

    // A reply object must exist and be answered exactly once, never left pending or answered
    // twice.
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->value, std::nullopt);
    EXPECT_EQ(answer->error, GetParam().error) << GetParam().body;
}

// An array, a bare string, null, a missing op and a numeric op are all malformed; an empty op
// string is a well-formed call to an unknown op.
INSTANTIATE_TEST_SUITE_P(Bodies, BridgeAnswerTest,
                         ::testing::Values(BridgeCase{R"([{"op":"db"}])", "Bad message"},
                                           BridgeCase{R"("db")", "Bad message"},
                                           BridgeCase{"null", "Bad message"},
                                           BridgeCase{R"({"act":"get"})", "Bad message"},
                                           BridgeCase{R"({"op":5})", "Bad message"},
                                           BridgeCase{R"({"op":"dbx"})", "Unknown call: dbx"},
                                           BridgeCase{R"({"op":""})", "Unknown call: "}));

TEST_F(PageBridgeTest, AnswersAppIsClosingOnceTheControllerIsGone) {
    auto controller = shownController();
    auto& view = webViewOf(*controller);
    controller.reset();

    // Sent after the controller is gone, and without frame details.
    auto answer = view.deliverMessage("vx", Json{{"op", "version"}});

    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->error, "App is closing");
}

TEST_F(PageBridgeTest, TheHandlerNeverKeepsItsControllerAlive) {
    auto controller = WebViewController::create(context_, std::nullopt);
    std::weak_ptr<WebViewController> watched = controller;
    // Built from the shared pointer but keeps no ownership, so the reset below destroys the
    // controller.
    WeakHandler handler(controller);
    controller.reset();

    auto answer = std::make_shared<ReplyCapture>();
    handler(ScriptMessage{Json{{"op", "db"}}, FrameInfo{}}, ReplyCapture::into(answer));

    // The controller was destroyed even though the handler still exists, and a call through the
    // handler is answered rather than dropped.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(answer->error, "App is closing");
}

}  // namespace
}  // namespace vx::test
