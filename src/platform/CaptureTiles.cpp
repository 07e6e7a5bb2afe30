/*
 * Clips the area to the document, then steps through it in viewport-sized rows and columns. Tiles
 * in the last row and column are cut to what remains.
 */
#include "platform/CaptureTiles.h"

#include <algorithm>

namespace vx {

Rect intersection(Rect a, Rect b) {
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    // Rects that do not meet keep the overlap's corner with zero size, so the caller tests width
    // and height.
    if (right <= left || bottom <= top) return Rect{left, top, 0, 0};
    return Rect{left, top, right - left, bottom - top};
}

std::vector<Rect> captureTiles(Rect area, Size viewport, Size document) {
    std::vector<Rect> tiles;
    if (!(viewport.width > 0 && viewport.height > 0)) return tiles;
    const Rect inside = intersection(area, Rect{0, 0, document.width, document.height});
    if (!(inside.width > 0 && inside.height > 0)) return tiles;
    // For example, area 0,0,250,150 with a 100 by 100 viewport gives rows at 0 and 100 with
    // heights 100 and 50, and columns 100, 100 and 50 wide: six tiles.
    for (double top = inside.minY(); top < inside.maxY(); top += viewport.height) {
        const double height = std::min(viewport.height, inside.maxY() - top);
        for (double left = inside.minX(); left < inside.maxX(); left += viewport.width) {
            tiles.push_back(
                Rect{left, top, std::min(viewport.width, inside.maxX() - left), height});
        }
    }
    return tiles;
}

}  // namespace vx
