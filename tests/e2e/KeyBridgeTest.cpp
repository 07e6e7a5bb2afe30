#include <gtest/gtest.h>

#include <cstdlib>

#include "BridgeFixture.h"

namespace vx::e2e {
namespace {

using KeyBridgeTest = BridgeFixture;

// A menu's editing key reaches the focused page element as one keydown, and, since nobody
// cancels it, the page's editing command runs once.
TEST_F(KeyBridgeTest, AMenuKeyReachesThePageOnceAndRunsItsCommand) {
    open("test/keys.html", "window.__keys && document.activeElement.id === 'editor'");

    controller->sendKey('b', false);
    ASSERT_TRUE(waitForScript("window.__keys.length >= 1"));
    pause(0.3);  // room for a second delivery, which must not come

    auto keys = evaluate(*controller->webView(), "window.__keys").result;
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 1u) << keys->dump();
    EXPECT_EQ((*keys)[0]["key"], "b");
    EXPECT_EQ((*keys)[0]["code"], "KeyB");
    EXPECT_EQ((*keys)[0]["meta"], true);
    EXPECT_EQ((*keys)[0]["shift"], false);
    EXPECT_EQ(evaluate(*controller->webView(), "document.queryCommandState('bold')").result,
              Json(true));
}

// Shift comes through as an upper-case key with Shift held: redo is z with Shift, not a key of
// its own.
TEST_F(KeyBridgeTest, ShiftIsSentAsAnUpperCaseKeyWithShiftHeld) {
    open("test/keys.html", "window.__keys && document.activeElement.id === 'editor'");

    controller->sendKey('z', true);
    ASSERT_TRUE(waitForScript("window.__keys.length >= 1"));

    auto keys = evaluate(*controller->webView(), "window.__keys").result;
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 1u) << keys->dump();
    EXPECT_EQ((*keys)[0]["key"], "Z");
    EXPECT_EQ((*keys)[0]["code"], "KeyZ");
    EXPECT_EQ((*keys)[0]["shift"], true);
}

using KeyBridgeKeyboardFocusTest = BridgeFixture;

// A real Ctrl+B typed on the keyboard reaches the page itself; the menu's Bold that follows at once
// must not apply the key a second time.
TEST_F(KeyBridgeKeyboardFocusTest, AMenuKeyRightAfterTheRealKeyPressIsNotAppliedAgain) {
    open("test/keys.html", "window.__keys && document.activeElement.id === 'editor'");
    ASSERT_TRUE(waitFor([&] { return window->isActive(); }, 10)) << "the window never got focus";

    // xdotool types into the focused window of the X display, as a person would.
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+b"), 0);
    ASSERT_TRUE(waitForScript("window.__keys.some(k => k.trusted)"));
    controller->sendKey('b', false);
    pause(0.3);

    auto keys = evaluate(*controller->webView(), "window.__keys").result;
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 1u) << keys->dump();
    EXPECT_EQ((*keys)[0]["trusted"], true);
    EXPECT_EQ((*keys)[0]["ctrl"], true);
}

}  // namespace
}  // namespace vx::e2e
