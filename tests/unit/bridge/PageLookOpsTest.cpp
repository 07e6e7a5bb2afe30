/*
 * Checks the bridge's statusBar, immersive and caps operations against the fixture's shown host.
 * The status bar and immersive cases first put the host into a known state, send the request, then
 * read the host back, so a change or a repeated message shows up. Caps is sent three times as the
 * fixture's window support is narrowed, pinning the exact flags of each reply.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BridgeFixture.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;

struct StyleCase {
    // A null value means the request is sent without a style key.
    Json style;  // null: no "style" key
    StatusBarStyle expected;
};

class StatusBarTest : public BridgeFixture, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StatusBarTest, IsDarkOnlyForTheExactTextDark) {
    // Start from the other style, so a change is seen either way.
    shown_.host->setStatusStyle(GetParam().expected == StatusBarStyle::darkContent
                                    ? StatusBarStyle::lightContent
                                    : StatusBarStyle::darkContent);
    // The key is left out for the nullptr row, so that row tests a missing style.
    Json body{{"op", "statusBar"}};
    if (!GetParam().style.is_null()) body["style"] = GetParam().style;

    auto answer = send(body);

    EXPECT_EQ(answer->value, Json("ok"));
    // Only the exact lowercase text dark gives dark content; other case, a leading space, a number
    // or no key all give light.
    EXPECT_EQ(shown_.host->statusStyle(), GetParam().expected) << GetParam().style;
}

INSTANTIATE_TEST_SUITE_P(Styles, StatusBarTest,
                         ::testing::Values(StyleCase{"dark", StatusBarStyle::darkContent},
                                           StyleCase{"Dark", StatusBarStyle::lightContent},
                                           StyleCase{"light", StatusBarStyle::lightContent},
                                           StyleCase{" dark", StatusBarStyle::lightContent},
                                           StyleCase{3, StatusBarStyle::lightContent},
                                           StyleCase{nullptr, StatusBarStyle::lightContent}));

struct ImmersiveCase {
    Json on;  // null: no "on" key
    bool expected;
};

class ImmersiveTest : public BridgeFixture, public ::testing::WithParamInterface<ImmersiveCase> {};

TEST_P(ImmersiveTest, SetsTheFlagAndAlwaysTellsTheOrb) {
    shown_.host->setImmersive(GetParam().expected);  // unchanged: the Orb is told all the same
    Json body{{"op", "immersive"}};
    if (!GetParam().on.is_null()) body["on"] = GetParam().on;

    auto answer = send(body);

    EXPECT_EQ(answer->value, Json("ok"));
    EXPECT_EQ(shown_.host->immersive(), GetParam().expected);
    // Exactly one script runs on the host, calling the Orb's setHidden with the new flag, even
    // though the flag was already set.
    EXPECT_THAT(scriptsOf(*shown_.host),
                ElementsAre(std::string("window.vxOrb && window.vxOrb.setHidden(") +
                            (GetParam().expected ? "true" : "false") + ")"));
}

// Only the JSON boolean true turns immersive on; the string "true", the number 1 and a missing key
// all count as off.
INSTANTIATE_TEST_SUITE_P(Values, ImmersiveTest,
                         ::testing::Values(ImmersiveCase{true, true}, ImmersiveCase{false, false},
                                           ImmersiveCase{nullptr, false},
                                           ImmersiveCase{"true", false}, ImmersiveCase{1, false}));

class CapsTest : public BridgeFixture {};

TEST_F(CapsTest, HasExactlyTheFourFlags) {
    auto multi = send(Json{{"op", "caps"}});
    // Turning off multiple windows flips only multiWindow to false; the other three flags stay
    // true.
    windows_.multipleWindows = false;
    auto single = send(Json{{"op", "caps"}});
    // Dropping the windows object gives the same reply as single-window, so its absence counts as
    // no multiple windows.
    context_.windows = nullptr;
    auto none = send(Json{{"op", "caps"}});

    EXPECT_EQ(multi->value,
              Json({{"multiWindow", true}, {"orb", true}, {"video", true}, {"browser", true}}));
    EXPECT_EQ(single->value,
              Json({{"multiWindow", false}, {"orb", true}, {"video", true}, {"browser", true}}));
    EXPECT_EQ(none->value, single->value);
}

}  // namespace
}  // namespace vx::test
