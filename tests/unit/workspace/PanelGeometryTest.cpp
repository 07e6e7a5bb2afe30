/*
 * Tests for the pure geometry of floating panels. They cover first placement in a safe area, when
 * a remembered frame is reused, clamping while dragging and while resizing from each grip, and the
 * layout of the web area, grips and banner inside a panel. They also cover the open/close
 * animation curve and the text form a frame is saved in. Every expectation is a worked rectangle,
 * so the constants behind the clamps can be read off the cases.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "workspace/PanelGeometry.h"

namespace vx {

// gtest prints failing Rect values through this operator. It sits in namespace vx so
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

TEST(PanelGeometryTest, FirstFramesPlacedInTheSafeArea) {
    struct Case {
        PanelKind kind;
        Rect safe;
        Rect frame;
    };
    // In 1200 x 800 the mail frame is centred: (1200 - 900) / 2 = 150 and (800 - 680) / 2 = 60.
    // The ai frame keeps 24 from the right edge (756 + 420 = 1176), and watch keeps 40 from the
    // bottom (315 + 445 = 760).
    const Case cases[] = {
        {PanelKind::ai, {0, 0, 1200, 800}, {756, 70, 420, 640}},
        {PanelKind::social, {0, 0, 1200, 800}, {700, 40, 440, 720}},
        {PanelKind::watch, {0, 0, 1200, 800}, {24, 315, 720, 445}},
        {PanelKind::mail, {0, 0, 1200, 800}, {150, 60, 900, 680}},
        // A small area: the default shrinks to it.
        {PanelKind::ai, {0, 0, 400, 300}, {16, 30, 360, 180}},
        // Tinier than any panel: an empty frame inside the area, never a negative one.
        {PanelKind::mail, {0, 0, 30, 50}, {20, 40, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto frame =
            PanelGeometry::place(PanelGeometry::initialFrame(c.kind, std::nullopt, c.safe), c.safe);
        EXPECT_EQ(frame, c.frame) << rawValue(c.kind) << " in " << c.safe;
    }
}

TEST(PanelGeometryTest, ARememberedFrameIsUsedOnlyWhenLargeEnoughAndNearTheArea) {
    const Rect safe{0, 0, 1200, 800};
    const Rect aiDefault{756, 70, 420, 640};
    struct Case {
        Rect remembered;
        Rect used;
    };
    // The minimum is 300 x 240: 299 wide or 239 high falls back to the default. With 40 trimmed
    // off each side, {-339, 100, 400, 400} spans x -299 to 21, which still overlaps the area. At x
    // = -360 it ends exactly at 0, which counts as outside.
    const Case cases[] = {
        {{100, 100, 300, 240}, {100, 100, 300, 240}},
        {{100, 100, 299, 500}, aiDefault},
        {{100, 100, 500, 239}, aiDefault},
        // Inset by 40, it still overlaps the area by a little.
        {{-339, 100, 400, 400}, {-339, 100, 400, 400}},
        // Inset by 40, it lies wholly left of, right of or below the area.
        {{-360, 100, 400, 400}, aiDefault},
        {{1160, 100, 400, 400}, aiDefault},
        {{100, 760, 400, 400}, aiDefault},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelGeometry::initialFrame(PanelKind::ai, c.remembered, safe), c.used)
            << c.remembered;
    }
    // Placing pulls a frame that sticks out back inside.
    EXPECT_EQ(PanelGeometry::place({-339, 100, 400, 400}, safe), (Rect{0, 100, 400, 400}));
    EXPECT_EQ(PanelGeometry::place({1000, 700, 400, 400}, safe), (Rect{800, 400, 400, 400}));
}

TEST(PanelGeometryTest, DraggingKeepsEnoughOfThePanelInside) {
    const Rect start{100, 100, 400, 300};
    struct Case {
        double dx, dy;
        Rect frame;
    };
    // Against a 1200 x 800 container with a top of 0, the x range is -(400 - 80) = -320 to 1200 -
    // 80 = 1120. The y range is 0 to 800 - 40 = 760.
    const Case cases[] = {
        {50, -20, {150, 80, 400, 300}},
        // Far left: 80 of the panel stay visible.
        {-5000, 0, {-320, 100, 400, 300}},
        // Far right: 80 stay visible.
        {5000, 0, {1120, 100, 400, 300}},
        // Up: stops at the safe top.
        {0, -5000, {100, 0, 400, 300}},
        // Down: the top stays 40 above the bottom.
        {0, 5000, {100, 760, 400, 300}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelGeometry::dragged(start, c.dx, c.dy, 1200, 800, 0), c.frame)
            << c.dx << ", " << c.dy;
    }
}

TEST(PanelGeometryTest, ResizingPerGrip) {
    const Rect start{200, 200, 400, 300};  // right 600, bottom 500
    struct Case {
        int grip;
        double dx, dy;
        std::optional<Rect> frame;
    };
    // The edge opposite the grip stays put. Dragging topLeft by +500 would make the frame 100
    // wide, so it stops at width 300: x = 600 - 300 = 300 and y = 500 - 240 = 260. Side grips
    // ignore the off-axis delta (99), and grip numbers outside 0 to 6 give nullopt.
    const Case cases[] = {
        {PanelGeometry::topLeft, -50, -30, Rect{150, 170, 450, 330}},
        // Never narrower than 300 or lower than 240; the opposite edges stay.
        {PanelGeometry::topLeft, 500, 500, Rect{300, 260, 300, 240}},
        // Not past the left edge or above the safe top.
        {PanelGeometry::topLeft, -5000, -5000, Rect{0, 0, 600, 500}},
        {PanelGeometry::topRight, 100, 500, Rect{200, 260, 500, 240}},
        {PanelGeometry::topRight, 5000, 0, Rect{200, 200, 1000, 300}},
        {PanelGeometry::bottomLeft, 30, 40, Rect{230, 200, 370, 340}},
        {PanelGeometry::bottomRight, -500, -500, Rect{200, 200, 300, 240}},
        // The bottom edge cannot pass the container's bottom.
        {PanelGeometry::bottomRight, 10, 5000, Rect{200, 200, 410, 600}},
        {PanelGeometry::left, -20, 99, Rect{180, 200, 420, 300}},
        {PanelGeometry::right, 20, 99, Rect{200, 200, 420, 300}},
        {PanelGeometry::bottom, 99, 20, Rect{200, 200, 400, 320}},
        {-1, 10, 10, std::nullopt},
        {7, 10, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelGeometry::resized(c.grip, start, c.dx, c.dy, 1200, 800, 0), c.frame)
            << "grip " << c.grip << " by " << c.dx << ", " << c.dy;
    }
}

TEST(PanelGeometryTest, LayoutFloatingAndFilling) {
    const auto floating = PanelLayout::of(400, 300, false);
    EXPECT_EQ(floating.web, (Rect{6, 40, 388, 254}));
    EXPECT_EQ(floating.webCornerRadius, 10);
    EXPECT_FALSE(floating.gripsHidden);
    // In grip-index order: the top corners are 12 square, the bottom corners 16 square, and the
    // side grips are 6 wide, running from y 40 down to 300 - 16 = 284. The web area keeps a 6
    // margin at the sides and bottom below the 40 bar.
    const Rect grips[] = {{0, 0, 12, 12},  {388, 0, 12, 12},  {0, 284, 16, 16}, {384, 284, 16, 16},
                          {0, 40, 6, 244}, {394, 40, 6, 244}, {16, 294, 368, 6}};
    for (int i = 0; i < PanelGeometry::kGripCount; ++i) EXPECT_EQ(floating.grips[i], grips[i]) << i;
    EXPECT_EQ(floating.banner, (Rect{16, 238, 368, 46}));

    const auto filling = PanelLayout::of(1200, 800, true);
    EXPECT_EQ(filling.web, (Rect{0, 40, 1200, 760}));
    EXPECT_EQ(filling.webCornerRadius, 0);
    EXPECT_TRUE(filling.gripsHidden);

    // Any size is laid out, without negative grip lengths.
    const auto tiny = PanelLayout::of(20, 30, false);
    EXPECT_EQ(tiny.grips[PanelGeometry::left].height, 0);
    EXPECT_EQ(tiny.grips[PanelGeometry::bottom].width, 0);
}

TEST(PanelGeometryTest, AnimationEndsExactlyOnTheTarget) {
    const Rect from{10, 20, 300, 240};
    const Rect to{0, 0, 1200, 800};
    // Elapsed time at or past the duration, or a zero duration, yields the target exactly, with no
    // rounding residue.
    EXPECT_EQ(animatedFrame(from, to, 0, 0.18), from);
    EXPECT_EQ(animatedFrame(from, to, 0.18, 0.18), to);
    EXPECT_EQ(animatedFrame(from, to, 5, 0.18), to);
    EXPECT_EQ(animatedFrame(from, to, 0.1, 0), to);
    // Halfway in time lands halfway in value here: x goes 10 to 0 giving 5, and width goes 300 to
    // 1200 giving 750.
    const auto middle = animatedFrame(from, to, 0.09, 0.18);
    EXPECT_DOUBLE_EQ(middle.x, 5);
    EXPECT_DOUBLE_EQ(middle.width, 750);
    // Always between the two.
    for (double t = 0; t < 0.18; t += 0.01) {
        const auto frame = animatedFrame(from, to, t, 0.18);
        EXPECT_GE(frame.width, from.width);
        EXPECT_LE(frame.width, to.width);
    }
}

TEST(PanelGeometryTest, FrameTextRoundTripsAndRefusesAnythingElse) {
    for (const Rect frame : {Rect{756, 70, 420, 640}, Rect{-12.5, 0, 300.25, 1e6}}) {
        EXPECT_EQ(PanelGeometry::parseFrameText(PanelGeometry::frameText(frame)), frame);
    }
    // The saved form is "{{x, y}, {width, height}}", and parsing accepts any whitespace around the
    // braces and commas.
    EXPECT_EQ(PanelGeometry::frameText({756, 70, 420, 640}), "{{756, 70}, {420, 640}}");
    EXPECT_EQ(PanelGeometry::parseFrameText("{{1,2},{3,4}}"), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(PanelGeometry::parseFrameText(" { {1 , 2} , {3 , 4} } "), (Rect{1, 2, 3, 4}));
    // Rejected text includes a wrong brace count, trailing text, a wrong number count,
    // non-numbers, nan, inf and a value that overflows a double.
    const char* damaged[] = {"",
                             "{{1, 2}, {3}}",
                             "{{1, 2}, {3, 4}",
                             "{{1, 2}, {3, 4}}}",
                             "{{1, 2}, {3, 4}} x",
                             "{{1, 2, 3, 4}}",
                             "{{a, 2}, {3, 4}}",
                             "{{nan, 2}, {3, 4}}",
                             "{{inf, 2}, {3, 4}}",
                             "{{1e400, 2}, {3, 4}}",
                             "{{1, 2}, {3, 4}, {5, 6}}",
                             "1 2 3 4",
                             "[[1, 2], [3, 4]]"};
    for (const char* text : damaged) {
        EXPECT_EQ(PanelGeometry::parseFrameText(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace vx
