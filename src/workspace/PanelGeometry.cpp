/*
 * Computes floating-panel rectangles: default and restored frames, fitting a frame into the safe
 * area, drag and resize clamps, and the text form kept in settings. defaultFrame places its result
 * as if the area began at the origin, and initialFrame can return that result, so callers then run
 * place to move it into the safe area. frameText writes the text form and parseFrameText reads it
 * back, walking a fixed shape with skipTo and readNumber, both of which consume the view they are
 * given.
 */
#include "workspace/PanelGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vx {

namespace {

// Reads `expected` after any spaces; false when it is not there.
bool skipTo(std::string_view& text, char expected) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty() || text.front() != expected) return false;
    text.remove_prefix(1);
    return true;
}

std::optional<double> readNumber(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    double value = 0;
    // from_chars does not skip spaces, which is why they are skipped first. A failed read leaves
    // `text` unconsumed. Spellings of infinity or NaN are rejected by the finiteness check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

std::string numberText(double value) {
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back as the same double, so
    // parseFrameText recovers the exact value.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

bool overlaps(Rect a, Rect b) {
    // The comparisons are strict, so rectangles that only share an edge do not overlap.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

Rect PanelGeometry::defaultFrame(PanelKind kind, double width, double height) {
    switch (kind) {
        case PanelKind::ai: {
            const double w = std::min(width - 40, 420.0);
            const double h = std::min(height - 120, 640.0);
            // In a 1200 x 800 area: w = 420, h = 640, and the frame is {756, 70, 420, 640}, 24
            // from the right and 90 from the bottom.
            return {width - w - 24, height - h - 90, w, h};
        }
        case PanelKind::social: {
            const double w = std::min(width - 40, 440.0);
            const double h = std::min(height - 80, 720.0);
            return {width - w - 60, 40, w, h};
        }
        case PanelKind::watch: {
            const double w = std::min(width - 40, 720.0);
            // The height is a 16:9 picture of width w plus 40: w = 720 gives 405 + 40 = 445 when
            // the area is tall enough.
            const double h = std::min(height - 80, 9 * w / 16 + 40);
            return {24, height - h - 40, w, h};
        }
        case PanelKind::mail: {
            const double w = std::min(width - 40, 900.0);
            const double h = std::min(height - 80, 680.0);
            // Centered in both directions, but never closer than 40 to the top.
            return {(width - w) / 2, std::max(40.0, (height - h) / 2), w, h};
        }
    }
    return {};
}

Rect PanelGeometry::initialFrame(PanelKind kind, const std::optional<Rect>& remembered, Rect safe) {
    if (remembered && remembered->width >= kMinWidth && remembered->height >= kMinHeight) {
        // Shrinking by 40 on each side means the remembered frame must reach more than 40 into the
        // safe area. A frame that reaches only 30 inside fails, and the default is used instead.
        const Rect inset{remembered->x + 40, remembered->y + 40, remembered->width - 80,
                         remembered->height - 80};
        if (overlaps(inset, safe)) return *remembered;
    }
    return defaultFrame(kind, safe.width, safe.height);
}

Rect PanelGeometry::place(Rect frame, Rect safe) {
    // A degenerate area gives an empty frame rather than a negative one.
    const double w = std::max(0.0, std::min(frame.width, safe.width));
    const double h = std::max(0.0, std::min(frame.height, safe.height));
    // Because w never exceeds safe.width, clamping to the far edge keeps the frame inside: safe
    // {0, 0, 1000, 700} and frame {900, 10, 300, 200} give x = min(700, 900) = 700.
    const double x = std::min(safe.maxX() - w, std::max(frame.minX(), safe.minX()));
    const double y = std::min(safe.maxY() - h, std::max(frame.minY(), safe.minY()));
    return {x, y, w, h};
}

Rect PanelGeometry::dragged(Rect start, double dx, double dy, double width, double height,
                            double safeTop) {
    const double x = start.x + dx;
    const double y = start.y + dy;
    // With width 1000 and start.width 400, x stays between -320 and 920, so 80 of the panel remain
    // inside. y stays between safeTop and height - 40.
    return {std::min(width - kKeptVisibleWidth, std::max(kKeptVisibleWidth - start.width, x)),
            std::min(height - kKeptAboveBottom, std::max(safeTop, y)), start.width, start.height};
}

std::optional<Rect> PanelGeometry::resized(int grip, Rect start, double dx, double dy, double width,
                                           double height, double safeTop) {
    if (grip < 0 || grip >= kGripCount) return std::nullopt;
    double minX = start.minX(), minY = start.minY(), maxX = start.maxX(), maxY = start.maxY();
    if (grip == topLeft || grip == bottomLeft || grip == left) {
        // A left-side grip moves only the left edge, first clamped to 0 and then to kMinWidth
        // short of the right edge: start {100, 100, 400, 300} with dx = -150 gives minX = 0.
        minX = std::min(maxX - kMinWidth, std::max(0.0, start.minX() + dx));
    }
    if (grip == topRight || grip == bottomRight || grip == right) {
        // minX is the start's value here, because no grip moves both the left and the right edge.
        // The width therefore never drops below kMinWidth.
        maxX = std::max(minX + kMinWidth, std::min(width, start.maxX() + dx));
    }
    // Only the two top corners move the top edge, never above safeTop and never closer than
    // kMinHeight to the bottom edge.
    if (grip == topLeft || grip == topRight) {
        minY = std::min(maxY - kMinHeight, std::max(safeTop, start.minY() + dy));
    }
    if (grip == bottomLeft || grip == bottomRight || grip == bottom) {
        maxY = std::max(minY + kMinHeight, std::min(height, start.maxY() + dy));
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

std::string PanelGeometry::frameText(Rect frame) {
    // {10, 20.5, 300, 240} gives "{{10, 20.5}, {300, 240}}".
    return "{{" + numberText(frame.x) + ", " + numberText(frame.y) + "}, {" +
           numberText(frame.width) + ", " + numberText(frame.height) + "}}";
}

std::optional<Rect> PanelGeometry::parseFrameText(std::string_view text) {
    // "n" stands for a number; every other character must come as written, after any spaces.
    constexpr std::string_view kShape = "{{n,n},{n,n}}";
    // kShape holds exactly four 'n' characters, so four slots are enough.
    double values[4];
    int count = 0;
    for (char expected : kShape) {
        if (expected == 'n') {
            const auto value = readNumber(text);
            if (!value) return std::nullopt;
            values[count++] = *value;
        } else if (!skipTo(text, expected)) {
            return std::nullopt;
        }
    }
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Anything other than spaces after the closing braces rejects the whole text.
    if (!text.empty()) return std::nullopt;
    return Rect{values[0], values[1], values[2], values[3]};
}

}  // namespace vx
