/*
 * Computes window frames for the application's own full screen and for leaving it. menuBarHeight
 * measures the desktop's top bar, and fullScreenFrame cuts that height from the top of the bounds.
 */
#include "app/FullScreenGeometry.h"

namespace vx {

namespace {

// A difference of 80 or more is no menu bar: the visible frame is cut by something else.
constexpr double kMenuBarHeightLimit = 80;

double menuBarHeight(const std::optional<Rect>& screenFrame,
                     const std::optional<Rect>& visibleFrame) {
    if (!screenFrame || !visibleFrame) return kDefaultMenuBarHeight;
    // Example: a screen maxY of 1080 and a visible maxY of 1052 give 28. A negative gap or one of
    // 100 falls back to the default.
    double difference = screenFrame->maxY() - visibleFrame->maxY();
    if (difference >= 0 && difference < kMenuBarHeightLimit) return difference;
    return kDefaultMenuBarHeight;
}

}  // namespace

Rect fullScreenFrame(const Rect& bounds, const std::optional<Rect>& screenFrame,
                     const std::optional<Rect>& visibleFrame) {
    double barHeight = menuBarHeight(screenFrame, visibleFrame);
    return Rect{bounds.x, bounds.minY() + barHeight, bounds.width, bounds.height - barHeight};
}

Rect centredWindowFrame(const Rect& bounds) {
    double insetX = bounds.width / 10;
    double insetY = bounds.height / 10;
    return Rect{bounds.x + insetX, bounds.y + insetY, bounds.width - 2 * insetX,
                bounds.height - 2 * insetY};
}

}  // namespace vx
