/*
 * Pure rectangle arithmetic for player windows: default frames on a screen, first placement inside
 * the host window, the fill area, a text form of a frame for saving, and moving a restored frame
 * back onto a screen. intersects is the shared test behind fillTarget and keptOnScreen.
 */
#include "player/PlayerGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vx {

Rect initialPlayerFrame(PlayerKind kind, const Rect& visible) {
    const double screenWidth = visible.width;
    const double screenHeight = visible.height;
    Rect frame;
    if (kind == PlayerKind::watch) {
        // On a 1440 × 900 visible frame, the watch window is 760 wide and 760 × 9 / 16 + 52 =
        // 479.5 high.
        frame.width = std::min(760.0, screenWidth - 80);
        frame.height = std::min(frame.width * 9 / 16 + 52, screenHeight - 80);
        frame.x = visible.minX() + 40;
    } else {
        frame.width = std::min(900.0, screenWidth - 80);
        frame.height = std::min(760.0, screenHeight - 80);
        // On a frame from 0 that is 1440 wide, a 900-wide social window gets x = 1440 − 900 − 60 =
        // 480.
        frame.x = visible.maxX() - frame.width - 60;
    }
    frame.y = visible.minY() + 60;
    return frame;
}

Rect firstPlacement(PlayerKind kind, const Rect& current, const Rect& host) {
    Rect frame;
    frame.width = std::min(current.width, host.width - 48);
    frame.height = std::min(current.height, host.height - 80);
    if (kind == PlayerKind::watch) {
        frame.x = host.minX() + 24;
        frame.y = host.minY() + 24;
    } else {
        frame.x = host.maxX() - frame.width - 24;
        frame.y = host.maxY() - frame.height - 48;
    }
    return frame;
}

bool intersects(const Rect& a, const Rect& b) {
    // Strict comparisons mean rectangles that only touch at an edge, or one without area, never
    // intersect.
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.minX() < b.maxX() &&
           b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

Rect fillTarget(const std::optional<Rect>& host, const Rect& visible) {
    if (host && intersects(*host, visible)) return *host;
    return visible;
}

std::string frameText(const Rect& frame) {
    std::string text;
    for (double value : {frame.x, frame.y, frame.width, frame.height}) {
        char buffer[32];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (!text.empty()) text.push_back(' ');
        // A failed conversion appends nothing for that value. {10, 20.5, 800, 600} gives "10 20.5
        // 800 600", each number in its shortest round-trip form.
        text.append(buffer, error == std::errc() ? end : buffer);
    }
    return text;
}

std::optional<Rect> parseFrameText(std::string_view text) {
    double values[4];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != ' ') return std::nullopt;
            ++at;
        }
        auto [next, error] = std::from_chars(at, end, values[i]);
        // from_chars also reads "inf" and "nan", which isfinite rejects; a leading space or "+"
        // fails the parse.
        if (error != std::errc() || !std::isfinite(values[i])) return std::nullopt;
        at = next;
    }
    if (at != end) return std::nullopt;
    Rect frame{values[0], values[1], values[2], values[3]};
    if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
    return frame;
}

Rect keptOnScreen(const Rect& frame, const std::vector<Rect>& visibleFrames) {
    if (visibleFrames.empty()) return frame;
    for (const Rect& visible : visibleFrames) {
        if (intersects(frame, visible)) return frame;
    }
    const Rect& visible = visibleFrames.front();
    Rect kept = frame;
    kept.width = std::min(frame.width, visible.width);
    kept.height = std::min(frame.height, visible.height);
    // kept.width is at most visible.width, so the clamp's upper bound never falls below its lower.
    // Example: x = 3000 and width 800 on a frame from 0 to 1440 gives x = 640.
    kept.x = std::clamp(frame.x, visible.minX(), visible.maxX() - kept.width);
    kept.y = std::clamp(frame.y, visible.minY(), visible.maxY() - kept.height);
    return kept;
}

}  // namespace vx
