/*
 * End-to-end tests of the page's script message bridge. Each test shows a web view over the
 * fixture's scheme handler with named message handlers, loads a test page that posts messages, and
 * checks what reached the handler and what the page reports through pageResult. The recorder
 * handler stores every message in received and answers by flags in the body: an error, a value on
 * the calling thread or another thread, or an echo. Tests cover frame facts, named worlds, values
 * crossing both ways, call order and two views side by side.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "SchemeFixture.h"

namespace vx::e2e {
namespace {

// Messages of the page bridge's handler, with the frames the platform says they came from.
class FrameRelayTest : public SchemeFixture {
protected:
    // Configures the view with the fixture's scheme handler so pageUrl paths resolve and loads
    // with a timeout of 60; it does not wait for the load to end.
    void openWithHandlers(const std::string& path, std::vector<NamedMessageHandler> handlers,
                          std::vector<UserScript> scripts = {}) {
        WebViewConfiguration configuration;
        configuration.schemeHandler = scheme;
        configuration.messageHandlers = std::move(handlers);
        configuration.userScripts = std::move(scripts);
        shown = show(std::move(configuration));
        shown.view->load(pageUrl(path), 60);
    }

    // Flags are read in order: fail wins over answer, answer over answerOffMain, and anything else
    // is echoed back as {echo: body}.
    NamedMessageHandler recorder(const std::string& name, const std::string& world = {}) {
        return {name, world, [this](ScriptMessage message, Reply reply) {
                    received.push_back(message);
                    if (boolMember(message.body, "fail")) return reply.error("Refused");
                    if (message.body.contains("answer")) {
                        Json answer = message.body["answer"];
                        if (!boolMember(message.body, "offMain")) return reply.value(answer);
                        // The reply is moved into a detached thread so it is answered off the main
                        // thread, after the handler has returned.
                        std::thread([reply = std::move(reply), answer]() mutable {
                            reply.value(answer);
                        }).detach();
                        return;
                    }
                    if (boolMember(message.body, "answerOffMain")) {
                        std::thread([reply = std::move(reply)]() mutable {
                            reply.value("from another thread");
                        }).detach();
                        return;
                    }
                    reply.value(Json{{"echo", message.body}});
                }};
    }

    // Returns the first message with that role, or null; the pointer is good only while received
    // does not grow, since a vector may move its elements.
    const ScriptMessage* byRole(const std::string& role) const {
        for (const auto& message : received) {
            if (stringMember(message.body, "role") == role) return &message;
        }
        return nullptr;
    }

    bool allRolesSeen(const std::vector<std::string>& roles) const {
        for (const auto& role : roles) {
            if (!byRole(role)) return false;
        }
        return true;
    }

    std::vector<ScriptMessage> received;
};

TEST_F(FrameRelayTest, MessagesCarryTheFactsOfTheirFrame) {
    openWithHandlers("test/relay.html", {recorder("vx")});
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();
    std::vector<std::string> roles = {"main", "child",       "sandboxed",
                                      "data", "forged-body", "forged-event"};
    // The page's report and the frames' messages are separate, so every role is awaited as well.
    ASSERT_TRUE(waitFor([&] { return allRolesSeen(roles); }));

    struct Expected {
        const char* role;
        bool isMainFrame;
        std::string url;
        const char* origin;
    };
    const std::string page = pageUrl("test/relay.html");
    for (const Expected& expected : {
             // The two forged roles are expected with the main frame's URL and origin.
             Expected{"main", true, page, "vxoffice://app"},
             Expected{"child", false, pageUrl("test/relay-child.html"), "vxoffice://app"},
             // Sandboxed and data: frames have opaque origins, whatever the page's origin is.
             Expected{"sandboxed", false, "about:srcdoc", "null"},
             Expected{"forged-body", true, page, "vxoffice://app"},
             Expected{"forged-event", true, page, "vxoffice://app"},
         }) {
        SCOPED_TRACE(expected.role);
        const ScriptMessage* message = byRole(expected.role);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->frame.isMainFrame, expected.isMainFrame);
        EXPECT_EQ(message->frame.url, expected.url);
        EXPECT_EQ(message->frame.origin, expected.origin);
    }
    // The data frame's URL is checked only for its data: prefix, and its origin is opaque.
    const ScriptMessage* data = byRole("data");
    EXPECT_FALSE(data->frame.isMainFrame);
    EXPECT_EQ(data->frame.url.rfind("data:", 0), 0u) << data->frame.url;
    EXPECT_EQ(data->frame.origin, "null");
}

TEST_F(FrameRelayTest, PagePromisesSettleWithTheHandlersAnswers) {
    openWithHandlers("test/relay.html", {recorder("vx")});
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();

    // The page's first call comes back as the echo of its own body, role main and n 1.
    EXPECT_EQ((*result)["echo"], (Json{{"echo", {{"role", "main"}, {"n", 1}}}}));
    EXPECT_EQ((*result)["refused"], "Refused");
    EXPECT_EQ((*result)["later"], "from another thread");
    // The relay's own handler lives in a world the page cannot reach.
    EXPECT_EQ((*result)["privateHandler"], "undefined");
}

TEST_F(FrameRelayTest, DocumentWrittenAgainStillReachesTheHandler) {
    openWithHandlers("test/reopen.html", {recorder("vx")});
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();
    EXPECT_EQ((*result)["answer"], (Json{{"echo", {{"role", "rewritten"}}}}));
    const ScriptMessage* message = byRole("rewritten");
    ASSERT_TRUE(message);
    // The scripts that ran again after document.open() relay each message once all the same.
    EXPECT_EQ(received.size(), 1u);
    EXPECT_TRUE(message->frame.isMainFrame);
    EXPECT_EQ(message->frame.origin, "vxoffice://app");
}

TEST_F(FrameRelayTest, HandlerOfNamedWorldHearsItsFramesOnly) {
    const std::string world = "vx-e2e-world";
    // The second message goes out after a garbage collection, which drops what was added to
    // engine objects that nothing references any more.
    const std::string post = R"JS(
      const probe = window.webkit.messageHandlers.vxWorldProbe;
      probe.postMessage({seen: typeof window.pageValue});
      let garbage = [];
      for (let i = 0; i < 32; ++i) garbage.push(new Array(1 << 18).fill(i));
      garbage = null;
      setTimeout(() => window.webkit.messageHandlers.vxWorldProbe.postMessage({after: true}), 100);
    )JS";
    openWithHandlers("test/world.html", {recorder("vxWorldProbe", world)},
                     {{post, InjectionTime::documentEnd, InjectedFrames::all, world}});
    // Four messages: the first probe and the later one, from the main frame and from the child
    // frame.
    ASSERT_TRUE(waitFor([&] { return received.size() >= 4; }));

    const ScriptMessage* main = nullptr;
    const ScriptMessage* child = nullptr;
    int afterCollection = 0;
    for (const auto& message : received) {
        if (boolMember(message.body, "after")) {
            ++afterCollection;
            continue;
        }
        (message.frame.isMainFrame ? main : child) = &message;
    }
    ASSERT_TRUE(main && child);
    // Both frames' handlers still answer after the collection.
    EXPECT_EQ(afterCollection, 2);
    EXPECT_EQ(main->frame.url, pageUrl("test/world.html"));
    EXPECT_EQ(child->frame.url, pageUrl("test/world-child.html"));
    EXPECT_EQ(child->frame.origin, "vxoffice://app");
    // The world does not see the page's globals, and the page does not see the world's handler.
    EXPECT_EQ(main->body["seen"], "undefined");
    auto fromPage = evaluate(*shown.view,
                             "typeof (window.webkit && "
                             "window.webkit.messageHandlers.vxWorldProbe)");
    EXPECT_EQ(fromPage.result, Json("undefined"));
}

// The page's own spelling of a long text (relay-values.html, __vxLong).
std::string longText(int parity) {
    // 100000 x's (one more for parity 1), then 550000 four-byte UTF-8 sequences, then "end":
    // 2,300,003 bytes for parity 0.
    std::string text(100000 + parity, 'x');
    for (int i = 0; i < 550000; ++i) text += "\xF0\x9F\x98\x80";
    return text + "end";
}

TEST_F(FrameRelayTest, ValuesCrossBothWaysUnchanged) {
    openWithHandlers("test/relay-values.html?run=values", {recorder("vx")});
    // Waits up to 90 because of the large values.
    auto result = pageResult(*shown.view, 90);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();

    const Json& values = (*result)["values"];
    const Json& answers = (*result)["answers"];
    ASSERT_EQ(answers.size(), values.size());
    Json handed = Json::array();
    // Collects the answer of every value message in arrival order to compare with what the page
    // sent.
    for (const auto& message : received) {
        if (stringMember(message.body, "role") == "value") handed.push_back(message.body["answer"]);
    }
    EXPECT_EQ(handed, values) << "the handler got other values than the page sent";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A body with answer is answered with that value alone, so each answer must be {value: v}.
        EXPECT_EQ(answers[i], (Json{{"value", values[i]}})) << values[i].dump();
        EXPECT_EQ((*result)["same"][i], true)
            << "the page got another value back for " << values[i].dump();
    }
    for (const char* role : {"long-text", "long-list", "off-main", "long-off-main"}) {
        EXPECT_EQ((*result)["large"][role], true) << role;
    }
    // A lone surrogate in a body is read as the replacement character, not refused.
    EXPECT_EQ((*result)["lone"], (Json{{"value", "\uFFFD"}}));
}

// Long bodies cross in parts; the calls posted after one still reach the handler after it.
TEST_F(FrameRelayTest, CallsReachTheHandlerInTheOrderThePagePostedThem) {
    openWithHandlers("test/relay-values.html?run=order", {recorder("vx")});
    auto result = pageResult(*shown.view, 90);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();
    // All five calls got their echo back.
    EXPECT_EQ((*result)["echoed"], Json::array({true, true, true, true, true}));

    std::vector<std::string> roles;
    for (const auto& message : received) {
        roles.push_back(stringMember(message.body, "role").value_or("?"));
    }
    // Arrival order equals the order the page posted in, even though each long body crosses in
    // parts.
    ASSERT_EQ(roles,
              (std::vector<std::string>{"long-1", "short-1", "short-2", "long-2", "short-3"}));
    // Compared without printing megabytes on a failure.
    EXPECT_TRUE(received[0].body["data"] == longText(0)) << "the first long body changed";
    EXPECT_TRUE(received[3].body["data"] == longText(1)) << "the second long body changed";
}

// Each web view's messages wait only for their own: a short call of a second view is handled
// while the first view's long body is still on its way.
TEST_F(FrameRelayTest, SecondWebViewIsAnsweredWhileTheFirstSendsALongBody) {
    std::vector<std::string> handled;
    // Each handler logs its view and the role, and replies with the byte length of data, 0 when
    // the body has none.
    auto logging = [&handled](const std::string& view) {
        return NamedMessageHandler{
            "vx", {}, [&handled, view](ScriptMessage message, Reply reply) {
                handled.push_back(view + " " + stringMember(message.body, "role").value_or("?"));
                reply.value(Json(message.body.value("data", std::string()).size()));
            }};
    };
    // The page is ready once it has loaded fully and its posting helper exists.
    const std::string ready = "document.readyState === 'complete' && !!window.__vxPost";
    openWithHandlers("test/relay-values.html", {logging("first")});
    WebViewConfiguration configuration;
    configuration.schemeHandler = scheme;
    configuration.messageHandlers = {logging("second")};
    ShownView second = show(std::move(configuration));
    second.view->load(pageUrl("test/relay-values.html"), 60);
    for (WebView* view :
         {static_cast<WebView*>(shown.view.get()), static_cast<WebView*>(second.view.get())}) {
        ASSERT_TRUE(waitFor([&] {
            return evaluate(*view, "!!(" + ready + ")").result == Json(true);
        })) << "a page never got ready";
    }

    // The evaluation ends after the page has started posting.
    evaluate(*shown.view,
             "window.__vxAnswer = null; window.__vxPost({role: 'long', data: "
             "window.__vxLong(0).repeat(8)}).then((answer) => { window.__vxAnswer = answer; }); "
             "true");
    evaluate(*second.view,
             "window.__vxAnswer = null; window.__vxPost({role: 'short'}).then((answer) => { "
             "window.__vxAnswer = answer; }); true");
    // Polls each page for its answer; __vxAnswer was set to null before each post.
    auto answered = [this](WebView& view) {
        return waitFor(
            [&] { return evaluate(view, "window.__vxAnswer !== null").result == Json(true); });
    };
    ASSERT_TRUE(answered(*second.view));
    ASSERT_TRUE(answered(*shown.view));
    // The second view's short call was handled before the first view's long body, which had been
    // posted earlier.
    EXPECT_EQ(handled, (std::vector<std::string>{"second short", "first long"}));
    EXPECT_EQ(evaluate(*second.view, "window.__vxAnswer").result, (Json{{"value", 0}}));
    // Eight copies of the parity-0 text: 2,300,003 × 8 = 18,400,024 bytes.
    EXPECT_EQ(evaluate(*shown.view, "window.__vxAnswer").result,
              (Json{{"value", longText(0).size() * 8}}));
}

}  // namespace
}  // namespace vx::e2e
