#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PanelView.h"
#include "platform/Rect.h"
#include "workspace/PanelKind.h"

namespace vx {

// Where a floating panel and its parts go, as pure functions of rectangles. Rectangles are in
// the floating layer's coordinates, origin top-left; the safe area is the layer's bounds.
struct PanelGeometry {
    static constexpr double kMinWidth = 300;
    static constexpr double kMinHeight = 240;
    // How much of a floating panel stays inside the layer when dragged out.
    static constexpr double kKeptVisibleWidth = 80;
    static constexpr double kKeptAboveBottom = 40;
    static constexpr double kFillSeconds = 0.18;
    static constexpr int kGripCount = PanelLayout::kGripCount;
    // The resize grips, by index.
    using Grip = PanelLayout::Grip;
    using enum PanelLayout::Grip;

    // The kind's first frame in a safe area of `width` x `height`, placed as if the area began at
    // the origin; `place` then moves it into the area.
    static Rect defaultFrame(PanelKind kind, double width, double height);
    // The remembered frame when it is large enough and, inset by 40 on every side, still
    // overlaps the safe area; otherwise the kind's default.
    static Rect initialFrame(PanelKind kind, const std::optional<Rect>& remembered, Rect safe);
    // `frame` shrunk to fit `safe` and moved inside it.
    static Rect place(Rect frame, Rect safe);

    // A drag by (dx, dy) from `start` in a layer of `width` x `height` whose safe top is
    // `safeTop`: 80 of the panel stay inside across, its top between the safe top and 40 above
    // the bottom.
    static Rect dragged(Rect start, double dx, double dy, double width, double height,
                        double safeTop);
    // A resize from grip `grip` (0 to 6) by (dx, dy): never below 300 x 240, never past the
    // layer's left, right and bottom edges or above its safe top. Nothing for another grip.
    static std::optional<Rect> resized(int grip, Rect start, double dx, double dy, double width,
                                       double height, double safeTop);

    // "{{x, y}, {w, h}}", as stored under the panel's frame setting.
    static std::string frameText(Rect frame);
    // Four finite numbers in that form (spaces optional); nothing for anything else.
    static std::optional<Rect> parseFrameText(std::string_view text);
};

}  // namespace vx
