#pragma once

#include <optional>

#include "platform/Rect.h"

namespace vx {

// The height taken by the desktop's bar at the top when nothing can be measured.
inline constexpr double kDefaultMenuBarHeight = 24;

// The frame of the application's own full screen on a screen with these `bounds` (window
// coordinates): everything below the desktop's top bar. The bar's height is the distance between
// the tops of the screen's frame and visible frame (desktop coordinates) when that is at least 0
// and below 80, else kDefaultMenuBarHeight; also when either frame is unknown.
Rect fullScreenFrame(const Rect& bounds, const std::optional<Rect>& screenFrame,
                     const std::optional<Rect>& visibleFrame);

// Where a window goes when it leaves full screen with no frame to go back to: the middle of the
// screen, a tenth of the width in from the left and right and a tenth of the height in from the
// top and bottom.
Rect centredWindowFrame(const Rect& bounds);

}  // namespace vx
