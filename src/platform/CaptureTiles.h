#pragma once

#include <vector>

#include "platform/Rect.h"
#include "platform/Window.h"

namespace vx {

// The pieces of `area` that a capture brings into view one at a time, row by row: each at most
// `viewport` in size, and only what lies inside the document (from (0, 0) to `document`), since
// the rest of the picture is white. All in the same unit. Empty when the area misses the document
// or the viewport has no size.
std::vector<Rect> captureTiles(Rect area, Size viewport, Size document);

// The part of `a` that lies in `b`; no size when they do not meet.
Rect intersection(Rect a, Rect b);

}  // namespace vx
