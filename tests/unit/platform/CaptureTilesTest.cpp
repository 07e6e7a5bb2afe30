/*
 * Checks captureTiles, which cuts an area into viewport-sized rectangles clipped to the document.
 * Tiles run left to right, then row by row down the area. A viewport with no positive size gives
 * no tiles.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/CaptureTiles.h"

namespace vx::test {
namespace {

// name labels the case in failures; tiles is the expected list in order.
struct TilesCase {
    const char* name;
    Rect area;
    std::vector<Rect> tiles;
};

TEST(CaptureTilesTest, AnAreaIsBroughtIntoViewAViewportAtATimeAndOnlyInsideTheDocument) {
    const Size viewport{1300, 800};
    const Size document{1300, 106000};
    // Rects read {x, y, width, height}; e.g. height 1900 with an 800 viewport gives rows of 800,
    // 800 and 300 at y 950, 1750 and 2550.
    const std::vector<TilesCase> cases{
        {"fits the viewport", {0, 740, 1280, 720}, {{0, 740, 1280, 720}}},
        {"taller than the viewport, row by row",
         {98, 950, 704, 1900},
         {{98, 950, 704, 800}, {98, 1750, 704, 800}, {98, 2550, 704, 300}}},
        {"wider than the viewport and the document: cut at its right edge",
         {-2, 0, 2000, 100},
         {{0, 0, 1300, 100}}},
        {"partly above the document", {10, -50, 100, 100}, {{10, 0, 100, 50}}},
        {"partly below the document", {0, 105900, 600, 300}, {{0, 105900, 600, 100}}},
        {"outside the document", {0, 107000, 600, 300}, {}},
        {"left of the document", {-600, 0, 600, 300}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captureTiles(c.area, viewport, document), c.tiles);
    }
}

TEST(CaptureTilesTest, AWideAreaOnAWideDocumentGoesAcrossBeforeDown) {
    // Width 2500 in a 1000-wide viewport gives columns at 100, 1100 and 2100, the last 500 wide;
    // height 1000 gives rows of 800 and 200.
    EXPECT_EQ(captureTiles({100, 0, 2500, 1000}, {1000, 800}, {4000, 4000}),
              (std::vector<Rect>{{100, 0, 1000, 800},
                                 {1100, 0, 1000, 800},
                                 {2100, 0, 500, 800},
                                 {100, 800, 1000, 200},
                                 {1100, 800, 1000, 200},
                                 {2100, 800, 500, 200}}));
}

TEST(CaptureTilesTest, AViewportWithoutSizeShowsNothing) {
    // A zero or negative dimension gives an empty list.
    for (const Size viewport : {Size{0, 800}, Size{1300, 0}, Size{-1, -1}}) {
        EXPECT_TRUE(captureTiles({0, 0, 100, 100}, viewport, {1300, 2000}).empty());
    }
}

}  // namespace
}  // namespace vx::test
