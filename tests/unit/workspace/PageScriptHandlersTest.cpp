/*
 * Tests for two page-script bridges: the fullscreen message handler with its script, and the
 * file-drop handler with its script and its hand-over call. Each handler is driven directly with a
 * hand-built ScriptMessage body and frame, and the test records what reaches the host callback.
 * The tests pin down which JSON world each piece lives in, which frames it accepts and which body
 * shapes it turns down. They also check the exact JavaScript text that passes dropped files back
 * to the page.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/Reply.h"
#include "workspace/FileDrop.h"
#include "workspace/PageFullscreen.h"

namespace vx {
namespace {

// A default FrameInfo serves as the main frame in these tests, so only this helper clears
// isMainFrame.
FrameInfo innerFrame() {
    FrameInfo frame;
    frame.isMainFrame = false;
    return frame;
}

TEST(PageFullscreenTest, EveryMainFrameMessageCallsOnceAndOnlyTrueMeansOn) {
    struct Case {
        Json body;
        bool on;
    };
    // Only a JSON boolean true under "on" gives true. A string "true", the number 1, a missing
    // key, an array, a bare boolean and null all still make one call, with false.
    const Case cases[] = {
        {{{"on", true}}, true}, {{{"on", false}}, false}, {{{"on", "true"}}, false},
        {{{"on", 1}}, false},   {Json::object(), false},  {Json::array({true}), false},
        {Json(true), false},    {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        std::vector<bool> calls;
        auto handler = PageFullscreen::handler([&](bool on) { calls.push_back(on); });
        EXPECT_EQ(handler.name, "vxFullscreen");
        EXPECT_EQ(handler.world, "");
        handler.handler(ScriptMessage{c.body, FrameInfo{}}, Reply());
        EXPECT_EQ(calls, std::vector<bool>{c.on});
        // The same body from an inner frame must add no second call, so calls still holds one
        // entry.
        handler.handler(ScriptMessage{c.body, innerFrame()}, Reply());
        EXPECT_EQ(calls.size(), 1u) << "an inner frame's message counts";
    }
}

TEST(PageFullscreenTest, TheScriptRunsInEveryFrameOfThePageWorldAtDocumentStart) {
    const UserScript script = PageFullscreen::script();
    EXPECT_EQ(script.frames, InjectedFrames::all);
    EXPECT_EQ(script.time, InjectionTime::documentStart);
    EXPECT_EQ(script.world, "");
    // The page-world script must define the exit hook that the host calls to leave fullscreen.
    EXPECT_NE(script.source.find("__vxExitFullscreen"), std::string::npos);
}

struct Drop {
    std::vector<std::string> keys;
    double x = -1;
    double y = -1;
};

// Each call builds a fresh configuration, installs the drop handler and sends one message. It
// returns nullopt when the host callback never ran, which is how rejected bodies show up.
std::optional<Drop> deliver(const Json& body, FrameInfo frame = {}) {
    WebViewConfiguration configuration;
    std::optional<Drop> got;
    FileDrop::install(configuration, [&](std::vector<std::string> keys, double x, double y) {
        got = Drop{std::move(keys), x, y};
    });
    EXPECT_EQ(configuration.messageHandlers.size(), 1u);
    EXPECT_EQ(configuration.messageHandlers[0].world, "vx-drop");
    configuration.messageHandlers[0].handler(ScriptMessage{body, frame}, Reply());
    return got;
}

TEST(FileDropTest, AListOfTextsUnderKeysReachesTheHost) {
    auto drop = deliver({{"keys", {"a", "b"}}, {"x", 12.5}, {"y", 40}});
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(drop->x, 12.5);
    EXPECT_EQ(drop->y, 40);
}

TEST(FileDropTest, PointsThatAreNoNumbersReadZero) {
    // A string "12" for x and a missing y both read as 0, yet the drop is still delivered.
    auto drop = deliver({{"keys", {"a"}}, {"x", "12"}});
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->x, 0);
    EXPECT_EQ(drop->y, 0);
}

TEST(FileDropTest, BadBodiesAndInnerFramesChangeNothing) {
    // Keys given as one string, keys holding a number or an object, and bodies that are not
    // objects are all rejected whole.
    const Json bodies[] = {
        nullptr,           Json::array({"a"}),   Json::object(),
        {{"keys", "a,b"}}, {{"keys", {"a", 1}}}, {{"keys", {{{"k", "a"}}}}},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.dump());
        EXPECT_FALSE(deliver(body));
    }
    EXPECT_FALSE(deliver({{"keys", {"a"}}}, innerFrame()));
}

TEST(FileDropTest, TheScriptIsTheMainFramesOnlyInItsOwnWorld) {
    WebViewConfiguration configuration;
    FileDrop::install(configuration, [](std::vector<std::string>, double, double) {});
    ASSERT_EQ(configuration.userScripts.size(), 1u);
    EXPECT_EQ(configuration.userScripts[0].world, "vx-drop");
    EXPECT_EQ(configuration.userScripts[0].frames, InjectedFrames::topOnly);
    EXPECT_EQ(configuration.userScripts[0].time, InjectionTime::documentStart);
}

TEST(FileDropTest, TheHandOverCallCarriesTheRecordsAsJson) {
    // Keys come out sorted and "</" is written as "<\/", so a file name cannot end a surrounding
    // script element. The integer 3 prints as 3.0, and the leading window.__vxPutFiles && makes
    // the call do nothing when the page has no receiver.
    const Json files = Json::array({{{"name", "a</script>.txt"}, {"mime", ""}, {"b64", "aGk="}}});
    EXPECT_EQ(FileDrop::putFilesScript(files, 3, 4.5),
              "window.__vxPutFiles && window.__vxPutFiles([{\"b64\":\"aGk=\",\"mime\":\"\","
              "\"name\":\"a<\\/script>.txt\"}], 3.0, 4.5)");
}

}  // namespace
}  // namespace vx
