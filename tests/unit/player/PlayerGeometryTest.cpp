/*
 * Checks the pure geometry functions that place player windows: the initial frame on a screen's
 * visible area, the first placement inside a host window, the fill target, frames as text, and
 * pulling a frame back onto a screen. Rects are x, y, width, height. Every case passes plain
 * values and compares the result, with no window or fake involved.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "player/PlayerGeometry.h"

namespace vx {
namespace {

struct InitialCase {
    const char* name;
    PlayerKind kind;
    Rect visible;
    Rect frame;
};

class InitialFrame : public ::testing::TestWithParam<InitialCase> {};

// A watch frame sits 40 in from the left and 60 below the top, and its height is width × 9/16 +
// 52. For 760 wide that gives 427.5 + 52 = 479.5; on the 700-wide screen the width shrinks to 620,
// giving 400.75. A social frame is 900 wide, 60 in from the right edge (1440 − 900 − 60 = 480).
// Its height is capped at the visible height minus 80, so 500 − 80 = 420.
TEST_P(InitialFrame, FitsTheScreen) {
    EXPECT_EQ(initialPlayerFrame(GetParam().kind, GetParam().visible), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, InitialFrame,
    ::testing::Values(
        InitialCase{"Watch", PlayerKind::watch, {0, 25, 1440, 875}, {40, 85, 760, 479.5}},
        InitialCase{"Social", PlayerKind::social, {0, 25, 1440, 875}, {480, 85, 900, 760}},
        InitialCase{"NarrowWatch", PlayerKind::watch, {0, 0, 700, 900}, {40, 60, 620, 400.75}},
        InitialCase{"LowSocial", PlayerKind::social, {100, 0, 1440, 500}, {580, 60, 900, 420}},
        InitialCase{"NoScreen", PlayerKind::watch, kNoScreenArea, {40, 60, 760, 479.5}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
    const char* name;
    PlayerKind kind;
    Rect current;
    Rect host;
    Rect placed;
};

class FirstPlacement : public ::testing::TestWithParam<PlacementCase> {};

// A watch frame keeps its size and moves 24 points inside the host's corner. A social frame sits
// 24 in from the host's right edge and takes the host height minus 80. In a 200 × 100 host the
// watch frame shrinks to 200 − 48 by 100 − 80.
TEST_P(FirstPlacement, SitsInsideTheHostWindow) {
    const auto& c = GetParam();
    EXPECT_EQ(firstPlacement(c.kind, c.current, c.host), c.placed);
}

INSTANTIATE_TEST_SUITE_P(Hosts, FirstPlacement,
                         ::testing::Values(PlacementCase{"Watch",
                                                         PlayerKind::watch,
                                                         {40, 85, 760, 479.5},
                                                         {100, 100, 1000, 700},
                                                         {124, 124, 760, 479.5}},
                                           PlacementCase{"Social",
                                                         PlayerKind::social,
                                                         {480, 85, 900, 760},
                                                         {100, 100, 1000, 700},
                                                         {176, 132, 900, 620}},
                                           PlacementCase{"TinyHostNotClipped",
                                                         PlayerKind::watch,
                                                         {0, 0, 760, 479.5},
                                                         {0, 0, 200, 100},
                                                         {24, 24, 152, 20}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host frame is used as it is whenever it shares area with the visible frame, even though 1000
// + 1000 runs past 1440. A host off the screen, or no host at all, gives the visible frame.
TEST(FillTarget, HostWhenItMeetsTheScreenElseTheVisibleFrame) {
    const Rect visible{0, 25, 1440, 875};
    EXPECT_EQ(fillTarget(Rect{1000, 500, 1000, 700}, visible), (Rect{1000, 500, 1000, 700}));
    EXPECT_EQ(fillTarget(Rect{3000, 0, 800, 600}, visible), visible);
    EXPECT_EQ(fillTarget(std::nullopt, visible), visible);
    // Touching edges share no area.
    EXPECT_EQ(fillTarget(Rect{1440, 25, 100, 100}, visible), visible);
}

struct FrameTextCase {
    const char* name;
    std::string text;
    std::optional<Rect> frame;
};

class FrameText : public ::testing::TestWithParam<FrameTextCase> {};

// Only exactly four numbers separated by single spaces are accepted, and the width (and presumably
// the height) must not be zero; any other text gives nullopt.
TEST_P(FrameText, ReadsOnlyFourNumbersWithArea) {
    EXPECT_EQ(parseFrameText(GetParam().text), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FrameText,
    ::testing::Values(FrameTextCase{"Whole", "40 85 760 479.5", Rect{40, 85, 760, 479.5}},
                      FrameTextCase{"Negative", "-300 -20 800 600", Rect{-300, -20, 800, 600}},
                      FrameTextCase{"Three", "1 2 3", std::nullopt},
                      FrameTextCase{"Five", "1 2 3 4 5", std::nullopt},
                      FrameTextCase{"Words", "a b c d", std::nullopt},
                      FrameTextCase{"NoArea", "1 2 0 4", std::nullopt},
                      FrameTextCase{"Empty", "", std::nullopt},
                      FrameTextCase{"DoubleSpace", "1  2 3 4", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Formatting and parsing give the same frame back, including seven-digit and negative fractional
// values, and whole numbers are written without a decimal part.
TEST(FrameText, RoundTripsLargeAndFractionalValues) {
    const Rect frame{1234567, -25.25, 760, 479.5};
    EXPECT_EQ(parseFrameText(frameText(frame)), frame);
    EXPECT_EQ(frameText(Rect{40, 85, 760, 479.5}), "40 85 760 479.5");
}

// A frame that meets any screen is left as it is. A frame off every screen is clamped into the
// first one: 5000 → 1440 − 800 = 640 and 3000 → 900 − 600 = 300. A frame too wide for the screen
// takes its width, and negative positions clamp to 0. With no screens the frame is returned
// unchanged.
TEST(KeptOnScreen, MovesAFrameOffEveryScreenOntoTheFirst) {
    const std::vector<Rect> screens{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
    EXPECT_EQ(keptOnScreen(Rect{2000, 100, 800, 600}, screens), (Rect{2000, 100, 800, 600}));
    EXPECT_EQ(keptOnScreen(Rect{5000, 3000, 800, 600}, screens), (Rect{640, 300, 800, 600}));
    EXPECT_EQ(keptOnScreen(Rect{-5000, -10, 3000, 600}, screens), (Rect{0, 0, 1440, 600}));
    EXPECT_EQ(keptOnScreen(Rect{5000, 3000, 800, 600}, {}), (Rect{5000, 3000, 800, 600}));
}

}  // namespace
}  // namespace vx
