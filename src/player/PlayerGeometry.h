#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Rect.h"
#include "player/PlayerKind.h"

namespace vx {

// The geometry of player windows, in desktop coordinates (origin bottom-left, y up).

// The visible frame assumed when there is no screen.
inline constexpr Rect kNoScreenArea{0, 0, 1440, 900};

// A new window's frame on a screen whose visible frame is `visible`: the watch window 16:9 below
// a 52-point bar at the left, the social window at the right, both 60 above the bottom.
Rect initialPlayerFrame(PlayerKind kind, const Rect& visible);

// The first placement inside VX Office's window `host`: no larger than it allows, the watch
// window at its lower left corner, the social window at its upper right. Not clipped to a screen.
Rect firstPlacement(PlayerKind kind, const Rect& current, const Rect& host);

// What filling covers: the host frame when it meets the screen's visible frame, else that
// visible frame.
Rect fillTarget(const std::optional<Rect>& host, const Rect& visible);

// The saved frame's text "x y w h", and back; nothing for text of another shape or a frame
// without area.
std::string frameText(const Rect& frame);
std::optional<Rect> parseFrameText(std::string_view text);

// `frame` when it meets one of the screens' visible frames; otherwise moved (and shrunk where
// needed) into the first of them. Unchanged when there is no screen.
Rect keptOnScreen(const Rect& frame, const std::vector<Rect>& visibleFrames);

// Whether the two rectangles share some area.
bool intersects(const Rect& a, const Rect& b);

}  // namespace vx
