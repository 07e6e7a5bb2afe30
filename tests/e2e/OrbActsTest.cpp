// The Orb's acts in a real page of a real window: the clipboard as another program reads it, the
// pending command between windows, and the Orb's menu items.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "OrbFixture.h"
#include "app/MenuActionRoute.h"

namespace vx::e2e {

namespace {

// The answer a successful act gives; tests compare whole answers against it, so any extra field in
// the reply fails them.
const Json kOk = Json{{"value", "ok"}};

// --- The clipboard, read by another program ----------------------------------------------------

class OrbClipboardTest : public OrbFixture {};

// Copies that end as text on the clipboard.
struct CopyCase {
    // Used by the instantiation's name lambda and by PrintTo, so it must be a valid test-name
    // fragment of letters, digits and underscores.
    const char* name;
    // The copy act's payload without its "act" key, which the test adds before sending.
    Json body;
    // The text another program should read; for a link, and for a picture whose data is not a real
    // image, this is the url rather than the data.
    std::string text;
};

// Makes gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CopyCase& copy, std::ostream* out) {
    *out << copy.name;
}

class OrbCopiedTextClipboardTest : public OrbFixture,
                                   public ::testing::WithParamInterface<CopyCase> {};

TEST_P(OrbCopiedTextClipboardTest, IsReadByAnotherProgram) {
    // Taken as a copy, so adding "act" leaves the shared parameter untouched.
    auto body = GetParam().body;
    body["act"] = "copy";
    ASSERT_EQ(act(body), kOk);
    EXPECT_EQ(clipboardAsAnotherProgramReadsIt("text"), Json({{"text", GetParam().text}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrbCopiedTextClipboardTest,
    ::testing::Values(CopyCase{"Text", Json{{"text", "Quarterly plan \u00e9t\u00e9 \"draft\""}},
                               "Quarterly plan \u00e9t\u00e9 \"draft\""},
                      CopyCase{"LinkIsItsAddress",
                               Json{{"kind", "link"},
                                    {"url", "https://example.com/a?b=1"},
                                    {"pageUrl", "https://example.com/"}},
                               "https://example.com/a?b=1"},
                      CopyCase{"PictureThatIsNoPictureIsItsAddress",
                               Json{{"kind", "image"},
                                    {"dataUrl", "data:image/png;base64,bm90IGEgcGljdHVyZQ=="},
                                    {"url", "https://example.com/p.png"}},
                               "https://example.com/p.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbClipboardTest, ACopiedPictureIsReadAsAPicture) {
    // pictureDataUrl() is a helper of the test page; a non-string result stops the test, since the
    // copy needs a data url.
    auto dataUrl = evaluate(*controller->webView(), "pictureDataUrl()").result;
    ASSERT_TRUE(dataUrl && dataUrl->is_string());

    // The url "u" is given too, but the clipboard must hold the picture itself, checked next by
    // its 3 by 2 size.
    ASSERT_EQ(act(Json{{"act", "copy"}, {"kind", "image"}, {"dataUrl", *dataUrl}, {"url", "u"}}),
              kOk);

    EXPECT_EQ(clipboardAsAnotherProgramReadsIt("image"), Json({{"width", 3}, {"height", 2}}));
}

// --- The pending command between windows -----------------------------------------------------

class OrbPendingTest : public OrbFixture {
protected:
    // A second window with its own controller on the test page.
    void openSecondWindow() {
        // The second controller is made from the same context as the fixture's own controller.
        second = WebViewController::create(*context, std::nullopt);
        second->loadView();
        secondWindow = std::make_unique<GtkDesktopWindow>(nullptr, platform.mainQueue());
        secondWindow->setDefaultSize({600, 400});
        secondWindow->setContent(*second->webView());
        secondWindow->present();
        second->loadPage(kPage);
        // Waits until the page has defined window.__vxRunSteps, which pendingInSecondWindow calls;
        // calling it earlier would fail.
        ASSERT_TRUE(waitFor(
            [&] {
                return evaluate(*second->webView(), "!!window.__vxRunSteps").result == Json(true);
            },
            kPageTimeoutSeconds));
    }

    // Runs a single orb "pending" step through the page's step runner, clearing __vxTestResult
    // first so pageResult cannot read a stale answer; returns that step's answer, the evaluation
    // error, or null when no array comes back.
    Json pendingInSecondWindow() {
        auto started =
            evaluate(*second->webView(),
                     "window.__vxTestResult = undefined; window.__vxRunSteps(" +
                         Json::array({Json{{"call", {{"op", "orb"}, {"act", "pending"}}}}}).dump() +
                         "); true");
        if (started.error) return Json{{"error", *started.error}};
        auto result = pageResult(*second->webView());
        return result && result->is_array() ? (*result)[0] : Json(nullptr);
    }

    // The second controller and its window are dropped before OrbFixture::TearDown runs.
    void TearDown() override {
        second.reset();
        secondWindow.reset();
        OrbFixture::TearDown();
    }

    std::shared_ptr<WebViewController> second;
    std::unique_ptr<GtkDesktopWindow> secondWindow;
};

TEST_F(OrbPendingTest, ACommandLeftByGoIsPickedUpOnceInAnotherWindow) {
    ASSERT_NO_FATAL_FAILURE(openSecondWindow());

    // The first window goes to the start page; its answer goes with the page it leaves.
    evaluate(*controller->webView(),
             "window.webkit.messageHandlers.vx.postMessage({op: 'orb', act: 'go', path: "
             "'index.html', then: 'open my notes'}).catch(() => {}); true");
    // The go message's promise is caught and ignored because the page leaves as it is answered;
    // the test waits on the url instead.
    ASSERT_TRUE(waitFor([&] { return controller->webView()->url() == pageUrl("index.html"); }))
        << controller->webView()->url();

    // The second read gives an empty value: a pending command is handed out once, then cleared.
    EXPECT_EQ(pendingInSecondWindow(), Json({{"value", "open my notes"}}));
    EXPECT_EQ(pendingInSecondWindow(), Json({{"value", ""}}));
}

TEST_F(OrbPendingTest, GoOffTheAppPagesIsRefusedButLeavesItsCommand) {
    ASSERT_NO_FATAL_FAILURE(openSecondWindow());

    // A path off the app pages is refused and the page stays on kPage, yet the "then" command is
    // still left for the other window to read.
    EXPECT_EQ(act(Json{{"act", "go"}, {"path", "https://example.com/"}, {"then", "weather"}}),
              Json({{"error", OrbBridge::kNotAnAppPageError}}));
    EXPECT_EQ(controller->webView()->url(), pageUrl(kPage));

    EXPECT_EQ(pendingInSecondWindow(), Json({{"value", "weather"}}));
}

// --- The Orb's menu items ---------------------------------------------------------------------

class OrbMenuTest : public OrbFixture {};

TEST_F(OrbMenuTest, TheOrbsMenuItemsCallThePagesOrb) {
    // Each name must have a route in MenuActionRoute; a missing one stops the test and names the
    // action.
    for (const auto* action : {"menuOrb", "menuListen", "menuNotes", "menuOrbSettings"}) {
        const auto* route = MenuActionRoute::find(action);
        ASSERT_NE(route, nullptr) << action;
        route->onPage(*controller);
    }

    // One call per menu item in the loop's order: command, listen, run with "my notes", and
    // openSettings with an empty object.
    const Json expected = Json::array({Json::array({"command"}), Json::array({"listen"}),
                                       Json::array({"run", "my notes"}),
                                       Json::array({"openSettings", Json::object()})});
    // Waits until all four calls are recorded before comparing the whole list.
    EXPECT_TRUE(waitForScript("orbCalls.length >= 4"));
    EXPECT_EQ(evaluate(*controller->webView(), "orbCalls").result, expected);
}

TEST_F(OrbMenuTest, SettingsChangedByOnePageReachItsOrb) {
    auto answer = act(Json{{"act", "settings"}, {"set", {{"face", "analog"}, {"lang", "a/b"}}}});
    ASSERT_TRUE(answer.contains("value")) << answer;

    // The page's Orb must receive applySettings carrying exactly the value the settings act
    // answered with.
    ASSERT_TRUE(waitForScript("orbCalls.some((call) => call[0] === 'applySettings')"));
    EXPECT_EQ(
        evaluate(*controller->webView(), "orbCalls.find((call) => call[0] === 'applySettings')[1]")
            .result,
        answer["value"]);
}

}  // namespace
}  // namespace vx::e2e
