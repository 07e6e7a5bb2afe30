#pragma once

#include "platform/Rect.h"

namespace vx {

// The screen a window is on, in two coordinate systems: `bounds` in the coordinates of window
// frames (origin top-left, y grows downward), `frame` and `visibleFrame` in desktop coordinates
// (origin at the bottom-left of the first screen, y grows upward). The visible frame leaves out
// the desktop's own bars and docks; where the desktop does not tell, it equals the frame.
struct Screen {
    Rect bounds;
    Rect frame;
    Rect visibleFrame;
};

}  // namespace vx
