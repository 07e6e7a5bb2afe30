/*
 * Checks how the page bridge answers malformed bodies, unknown ops, messages from frames outside
 * the suite origin, messages arriving after the controller is gone, and which app a message speaks
 * for. Each test posts through BridgeFixture::send and inspects the ReplyCapture. Every message is
 * answered exactly once, with an error and no value or with a value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BridgeFixture.h"
#include "webhost/WeakHandler.h"

namespace vx::test {
namespace {

using ::testing::IsEmpty;

class BridgeMessageTest : public BridgeFixture {};

// --- Bodies and ops ---------------------------------------------------------------------------

struct ErrorCase {
    // JSON text of the message and the exact error it must receive.
    const char* body;
    const char* error;
};

class RefusedMessageTest : public BridgeFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RefusedMessageTest, AnswersOnceWithTheErrorAndNoValue) {
    auto answer = send(Json::parse(GetParam().body));

    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->value, std::nullopt);
    EXPECT_EQ(answer->error, GetParam().error) << GetParam().body;
}

// A body that is not an object with a string "op" gets "Bad message". A string op with no route
// gets "Unknown call: " followed by the op exactly as sent, trailing space and empty string
// included.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RefusedMessageTest,
    ::testing::Values(ErrorCase{R"([{"op":"version"}])", "Bad message"},
                      ErrorCase{R"("version")", "Bad message"}, ErrorCase{"null", "Bad message"},
                      ErrorCase{"42", "Bad message"},
                      ErrorCase{R"({"act":"get","store":"kv"})", "Bad message"},
                      ErrorCase{R"({"op":5})", "Bad message"},
                      ErrorCase{R"({"op":null})", "Bad message"},
                      ErrorCase{R"({"op":["version"]})", "Bad message"},
                      // Ops are compared exactly: no case folding, no prefixes, no trimming.
                      ErrorCase{R"({"op":"dbx"})", "Unknown call: dbx"},
                      ErrorCase{R"({"op":"DB"})", "Unknown call: DB"},
                      ErrorCase{R"({"op":"Version"})", "Unknown call: Version"},
                      ErrorCase{R"({"op":"print "})", "Unknown call: print "},
                      ErrorCase{R"({"op":"printPdfx"})", "Unknown call: printPdfx"},
                      ErrorCase{R"({"op":"prin"})", "Unknown call: prin"},
                      ErrorCase{R"({"op":""})", "Unknown call: "}));

// --- Who may call -----------------------------------------------------------------------------

class ForeignFrameTest : public BridgeFixture, public ::testing::WithParamInterface<FrameInfo> {};

// A site in an inner frame, a sandboxed frame or a page of another scheme must not reach the
// native side; even its window-wide ops do nothing.
TEST_P(ForeignFrameTest, IsNotAllowedAndChangesNothing) {
    // One record waits, so an allowed clearPending would have emptied the list.
    context_.pendingIncoming = {record("a.docx")};

    auto docOpen = send(*shown_.controller, Json{{"op", "docOpen"}, {"id", "x"}, {"name", "Evil"}},
                        GetParam());
    auto clear = send(*shown_.controller, Json{{"op", "clearPending"}}, GetParam());
    auto open = send(*shown_.controller, Json{{"op", "openUrl"}, {"url", "mailto:a@b.example"}},
                     GetParam());
    auto bad = send(*shown_.controller, Json::array(), GetParam());

    // Even the array body gets "Not allowed" rather than "Bad message", so the frame is judged
    // before the body's shape.
    for (const auto& answer : {docOpen, clear, open, bad}) {
        EXPECT_EQ(answer->answers, 1);
        EXPECT_EQ(answer->error, "Not allowed") << GetParam().origin;
    }
    EXPECT_EQ(shown_.controller->docId(), std::nullopt);
    EXPECT_EQ(shown_.scene->title(), "");
    EXPECT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_THAT(platform_.openedURIs(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Origins, ForeignFrameTest,
    ::testing::Values(FrameInfo{false, "https://site.example/frame.html", "https://site.example"},
                      FrameInfo{true, "https://site.example/", "https://site.example"},
                      FrameInfo{false, "vxoffice://app/doc/index.html", "null"},
                      FrameInfo{true, "vxoffice://app/doc/index.html", ""},
                      FrameInfo{true, "vxoffice://app/doc/index.html", "vxoffice://app/"},
                      FrameInfo{true, "vxoffice://App/doc/index.html", "vxoffice://App"},
                      FrameInfo{true, "vxoffice://other/doc/index.html", "vxoffice://other"},
                      FrameInfo{true, "file:///tmp/doc/index.html", "file://"}));

TEST_F(BridgeMessageTest, AnswersAppIsClosingOnceTheControllerIsGone) {
    // The view reference is taken before the reset, so the message can still reach the fake view
    // once the controller is gone.
    auto& view = viewOf(*shown_.controller);
    shown_.controller.reset();

    auto answer = view.deliverMessage("vx", Json{{"op", "version"}},
                                      mainFrame("vxoffice://app/doc/index.html"));

    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->value, std::nullopt);
    EXPECT_EQ(answer->error, "App is closing");
}

// --- The sender app ---------------------------------------------------------------------------

struct SenderCase {
    std::string pageUrl;   // what the controller shows
    std::string frameUrl;  // where the message comes from
    std::string pending;   // the pendingFiles answer when a .docx and a .xlsx wait
};

class SenderAppTest : public BridgeFixture, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderAppTest, IsTheFramesAppElseTheShownPagesApp) {
    context_.pendingIncoming = {record("a.docx"), record("b.xlsx")};
    viewOf(*shown_.controller).setUrl(GetParam().pageUrl);

    auto answer =
        send(*shown_.controller, Json{{"op", "pendingFiles"}}, mainFrame(GetParam().frameUrl));

    // The value is itself JSON text in a string, so it is parsed before being compared.
    ASSERT_TRUE(answer->value);
    auto expected = GetParam().pending == "[]" ? Json::array() : Json::parse(GetParam().pending);
    EXPECT_EQ(Json::parse(answer->value->get<std::string>()), expected) << GetParam().frameUrl;
}

// A frame in the sheets app gets only the .xlsx. A frame at about:blank or at the app root speaks
// for the doc page, so it gets the .docx. When the page itself is the app root, both frames get an
// empty list.
INSTANTIATE_TEST_SUITE_P(
    Frames, SenderAppTest,
    ::testing::Values(
        SenderCase{"vxoffice://app/doc/index.html", "vxoffice://app/sheets/index.html",
                   R"([{"name":"b.xlsx","url":"/incoming/1_b.xlsx","size":3,"mime":"x/y"}])"},
        // A frame whose URL names no app speaks for the page the window shows.
        SenderCase{"vxoffice://app/doc/index.html", "about:blank",
                   R"([{"name":"a.docx","url":"/incoming/1_a.docx","size":3,"mime":"x/y"}])"},
        SenderCase{"vxoffice://app/doc/index.html", "vxoffice://app/index.html",
                   R"([{"name":"a.docx","url":"/incoming/1_a.docx","size":3,"mime":"x/y"}])"},
        SenderCase{"vxoffice://app/index.html", "vxoffice://app/index.html", "[]"},
        SenderCase{"vxoffice://app/index.html", "vxoffice://app/notes/index.html", "[]"}));

}  // namespace
}  // namespace vx::test
