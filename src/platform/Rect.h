#pragma once

#include <algorithm>
#include <cmath>

namespace vx {

// A rectangle in the desktop's logical pixels.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    bool operator==(const Rect&) const = default;
};

// A page's number as the desktop's whole pixels: rounded, and clamped first, since a double out of
// int's range does not convert. Far beyond any screen, and still safe to add up.
inline int pixelsOf(double value) {
    constexpr double kLimit = 1 << 24;
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

// The frame between `from` and `to` after `elapsed` of `duration` seconds, eased in and out;
// exactly `to` from the end on.
inline Rect animatedFrame(Rect from, Rect to, double elapsed, double duration) {
    if (!(elapsed < duration) || duration <= 0) return to;
    const double t = std::max(elapsed, 0.0) / duration;
    const double eased = t * t * (3 - 2 * t);
    auto mix = [eased](double a, double b) { return a + (b - a) * eased; };
    return {mix(from.x, to.x), mix(from.y, to.y), mix(from.width, to.width),
            mix(from.height, to.height)};
}

}  // namespace vx
