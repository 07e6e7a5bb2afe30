#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "SchemeFixture.h"

namespace vx::e2e {
namespace {

// Messages of the page bridge's handler, with the frames the platform says they came from.
class FrameRelayTest : public SchemeFixture {
protected:
    void openWithHandlers(const std::string& path, std::vector<NamedMessageHandler> handlers,
                          std::vector<UserScript> scripts = {}) {
        WebViewConfiguration configuration;
        configuration.schemeHandler = scheme;
        configuration.messageHandlers = std::move(handlers);
        configuration.userScripts = std::move(scripts);
        shown = show(std::move(configuration));
        shown.view->load(pageUrl(path), 60);
    }

    NamedMessageHandler recorder(const std::string& name, const std::string& world = {}) {
        return {name, world, [this](ScriptMessage message, Reply reply) {
                    received.push_back(message);
                    if (boolMember(message.body, "fail")) return reply.error("Refused");
                    if (boolMember(message.body, "answerOffMain")) {
                        std::thread([reply = std::move(reply)]() mutable {
                            reply.value("from another thread");
                        }).detach();
                        return;
                    }
                    reply.value(Json{{"echo", message.body}});
                }};
    }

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
    ASSERT_TRUE(waitFor([&] { return allRolesSeen(roles); }));

    struct Expected {
        const char* role;
        bool isMainFrame;
        std::string url;
        const char* origin;
    };
    const std::string page = pageUrl("test/relay.html");
    for (const Expected& expected : {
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

}  // namespace
}  // namespace vx::e2e
