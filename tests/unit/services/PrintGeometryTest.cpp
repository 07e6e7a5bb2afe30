/*
 * Tests the pure print geometry. It reads a print layout, a paper size and margins from JSON with
 * per-key defaults, and maps each content slice to a page rectangle. It also builds a page plan,
 * picks the orientation, takes a printer's hard margins off the wanted ones and chooses a paper
 * from a list. Most tests run a vector of named cases under SCOPED_TRACE, so a failure names its
 * case. The defaults seen throughout are a 595.3 by 841.9 page, margins of 72 top and 54
 * elsewhere, and a column at 0, 0 that is 600 wide.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/FakePdfEngine.h"
#include "services/PrintGeometry.h"

namespace vx {

// Declared in vx beside Insets, so EXPECT_EQ finds it by argument-dependent lookup and prints both
// sides of a failed comparison in the top, left, bottom, right order of Insets' initializers.
std::ostream& operator<<(std::ostream& out, const Insets& insets) {
    return out << "{top " << insets.top << ", left " << insets.left << ", bottom " << insets.bottom
               << ", right " << insets.right << "}";
}

namespace test {
namespace {

// Compares each side with EXPECT_DOUBLE_EQ, which allows a few units in the last place, since
// sizes come from parsing and arithmetic on doubles.
void expectSize(Size actual, Size expected) {
    EXPECT_DOUBLE_EQ(actual.width, expected.width);
    EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

struct LayoutCase {
    const char* name;
    const char* layout;
    Size page;
    Insets margins;
    // The column's left, top and width, which feed the source rectangle in CSS pixels.
    double edLeft, edTop, edWidth;
    // Expected sliceCount(), the length of the shorter of starts and ends.
    std::size_t slices;
};

TEST(PrintLayoutTest, ReadsNumbersOnlyAndCountsSlicesByTheShorterList) {
    // A key whose value has the wrong JSON type falls back to its own default alone. A starts or
    // ends list that holds a non-number, or is not a list at all, counts as empty, which makes
    // sliceCount 0 whatever the other list holds.
    const std::vector<LayoutCase> cases{
        {"empty", "{}", {595.3, 841.9}, {72, 54, 54, 54}, 0, 0, 600, 0},
        {"wrong types take defaults",
         R"({"page": "A4", "margins": [1], "edLeft": "5", "edTop": true, "edWidth": null})",
         {595.3, 841.9},
         {72, 54, 54, 54},
         0,
         0,
         600,
         0},
        {"page and margins key by key",
         R"({"page": {"w": 842}, "margins": {"top": 20, "left": "x"}})",
         {842, 841.9},
         {20, 54, 54, 54},
         0,
         0,
         600,
         0},
        {"extra starts ignored",
         R"({"starts": [0, 900], "ends": [800]})",
         {595.3, 841.9},
         {72, 54, 54, 54},
         0,
         0,
         600,
         1},
        {"extra ends ignored",
         R"({"starts": [0], "ends": [800, 1600, 2400]})",
         {595.3, 841.9},
         {72, 54, 54, 54},
         0,
         0,
         600,
         1},
        {"a list with a text in it counts as empty",
         R"({"starts": [0, "900"], "ends": [800, 1700]})",
         {595.3, 841.9},
         {72, 54, 54, 54},
         0,
         0,
         600,
         0},
        {"a list that is no list counts as empty",
         R"({"starts": 0, "ends": [800]})",
         {595.3, 841.9},
         {72, 54, 54, 54},
         0,
         0,
         600,
         0},
        {"the column",
         R"({"edLeft": 12.5, "edTop": -40, "edWidth": 700})",
         {595.3, 841.9},
         {72, 54, 54, 54},
         12.5,
         -40,
         700,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = readPrintLayout(Json::parse(c.layout));
        expectSize(layout.page, c.page);
        EXPECT_EQ(layout.margins, c.margins);
        EXPECT_DOUBLE_EQ(layout.edLeft, c.edLeft);
        EXPECT_DOUBLE_EQ(layout.edTop, c.edTop);
        EXPECT_DOUBLE_EQ(layout.edWidth, c.edWidth);
        EXPECT_EQ(layout.sliceCount(), c.slices);
    }
}

struct SliceCase {
    const char* name;
    const char* layout;
    Rect source;  // CSS pixels of the content
    Rect target;  // points on the page
};

TEST(PrintLayoutTest, PlacesEachSliceWithItsColumnOnTheLeftMargin) {
    // Traced from the first case: source x is edLeft 10 minus 2 = 8, y is edTop 100 plus start 0,
    // width is edWidth 600 plus 4 = 604, and height is 800 minus 0. The target starts 1.5 points
    // left of the 54-point margin at 52.5 and sits at the top margin of 72. It scales 604 by 800
    // pixels by 0.75 to 453 by 600. Heights and widths under 1 pixel are raised to 1.
    const std::vector<SliceCase> cases{
        {"a column 2 pixels wider on each side, 0.75 point per pixel",
         R"({"edLeft": 10, "edTop": 100, "starts": [0], "ends": [800]})",
         {8, 100, 604, 800},
         {52.5, 72, 453, 600}},
        {"margins of the layout",
         R"({"margins": {"top": 20, "left": 30}, "edWidth": 396, "starts": [50], "ends": [450]})",
         {-2, 50, 400, 400},
         {28.5, 20, 300, 300}},
        {"an end equal to its start is 1 pixel high",
         R"({"starts": [300], "ends": [300]})",
         {-2, 300, 604, 1},
         {52.5, 72, 453, 0.75}},
        {"an end before its start is 1 pixel high",
         R"({"starts": [300], "ends": [100]})",
         {-2, 300, 604, 1},
         {52.5, 72, 453, 0.75}},
        {"a column narrower than nothing is 1 pixel wide",
         R"({"edWidth": -50, "starts": [0], "ends": [10]})",
         {-2, 0, 1, 10},
         {52.5, 72, 0.75, 7.5}},
    };
    // One shared picture serves every case, and placeSlice must hand back that same pointer; only
    // slice 0 of each layout is placed.
    auto picture = std::make_shared<FakePagePicture>(Size{800, 5000});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = readPrintLayout(Json::parse(c.layout));
        const auto draw = placeSlice(layout, 0, picture);
        EXPECT_EQ(draw.picture, picture);
        EXPECT_EQ(draw.source, c.source);
        EXPECT_EQ(draw.target, c.target);
    }
}

TEST(PrintLayoutTest, PlansOnePageOfTheLayoutsPaperPerSliceInOrder) {
    // Three slices on 842 by 595 paper give three pages of that size, each drawing one slice from
    // y 0, 400 and 800; the last is 900 minus 800 = 100 pixels high.
    const auto layout = readPrintLayout(Json::parse(
        R"({"page": {"w": 842, "h": 595}, "starts": [0, 400, 800], "ends": [400, 800, 900]})"));
    const auto plan = layoutPlan(layout, std::make_shared<FakePagePicture>(Size{600, 900}));
    ASSERT_EQ(plan.pages.size(), 3u);
    const std::vector<double> tops{0, 400, 800};
    for (std::size_t i = 0; i < plan.pages.size(); ++i) {
        expectSize(plan.pages[i].size, {842, 595});
        ASSERT_EQ(plan.pages[i].draws.size(), 1u);
        EXPECT_DOUBLE_EQ(plan.pages[i].draws[0].source.y, tops[i]);
    }
    EXPECT_DOUBLE_EQ(plan.pages[2].draws[0].source.height, 100);
    // A plan built from a layout is expected to carry no title.
    EXPECT_FALSE(plan.title);
}

TEST(PrintLayoutTest, OnlyAWiderThanHighPaperIsLandscape) {
    // Only a strictly wider paper is landscape, so the square 595 by 595 stays portrait.
    EXPECT_EQ(orientationFor({842, 595}), PageOrientation::landscape);
    EXPECT_EQ(orientationFor({595, 595}), PageOrientation::portrait);
    EXPECT_EQ(orientationFor({595.3, 841.9}), PageOrientation::portrait);
}

TEST(PrintPageTest, ReadsSizeAndMarginsKeyByKeyWithoutBounds) {
    // Each key is read on its own and taken as given when it is a number, so negative, zero and
    // 1e3 values pass through unbounded. A non-number key, a false value or an absent object gives
    // that side its default.
    expectSize(readPaperSize(std::nullopt), {595.3, 841.9});
    expectSize(readPaperSize(Json::parse(R"({"w": -5, "h": "tall"})")), {-5, 841.9});
    expectSize(readPaperSize(Json::parse(R"({"w": 0, "h": 0})")), {0, 0});
    EXPECT_EQ(readPrintMargins(std::nullopt), (Insets{72, 54, 54, 54}));
    EXPECT_EQ(readPrintMargins(Json::parse(R"({"bottom": 0, "right": false})")),
              (Insets{72, 54, 0, 54}));
    EXPECT_EQ(readPrintMargins(Json::parse(R"({"top": -10, "left": 1e3})")),
              (Insets{-10, 1000, 54, 54}));
}

struct InsetCase {
    const char* name;
    Insets wanted;
    Rect paper;
    Rect printable;
    Insets insets;
};

TEST(PrintInsetsTest, KeepTheWantedMarginsFromThePapersEdges) {
    // Traced from the second case: A4 at 0, 0 with a printable area at 10, 12 sized 575 by 814 has
    // hard margins of top 12, left 10, bottom 842 minus 826 = 16 and right 595 minus 585 = 10.
    // Wanted 72/54/54/54 therefore becomes 60/44/38/44. Each side is clamped at 0, and a zero
    // paper or printable width returns the wanted margins unchanged.
    const Rect a4{0, 0, 595, 842};
    const std::vector<InsetCase> cases{
        {"no hard margins", {72, 54, 54, 54}, a4, a4, {72, 54, 54, 54}},
        {"hard margins taken off", {72, 54, 54, 54}, a4, {10, 12, 575, 814}, {60, 44, 38, 44}},
        {"hard margins wider than wanted give 0",
         {20, 5, 5, 5},
         a4,
         {10, 30, 575, 782},
         {0, 0, 0, 0}},
        {"negative wanted margins give 0",
         {-10, 54, 54, 54},
         a4,
         {10, 10, 575, 822},
         {0, 44, 44, 44}},
        {"no paper width: wanted unchanged",
         {72, 54, 54, 54},
         {0, 0, 0, 842},
         a4,
         {72, 54, 54, 54}},
        {"no printable width: wanted unchanged",
         {72, 54, 54, 54},
         a4,
         {0, 0, 0, 0},
         {72, 54, 54, 54}},
        {"a paper that does not start at 0",
         {72, 54, 54, 54},
         {100, 100, 595, 842},
         {110, 120, 575, 812},
         {52, 44, 44, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printInsets(c.wanted, c.paper, c.printable), c.insets);
    }
}

TEST(PrintInsetsTest, PageMarginsAreTheHardMarginsPlusTheInsets) {
    // Each side comes out as the larger of wanted and hard margin, which equals hard plus the
    // clamped inset. Bottom 54 against a hard 60 gives 60, and empty hard margins leave the wanted
    // ones.
    EXPECT_EQ(pageMarginsFor({72, 54, 54, 54}, {595, 842}, {}), (Insets{72, 54, 54, 54}));
    EXPECT_EQ(pageMarginsFor({72, 54, 54, 54}, {595, 842}, {12, 18, 60, 10}),
              (Insets{72, 54, 60, 54}));
    EXPECT_EQ(pageMarginsFor({0, 0, 0, 0}, {595, 842}, {12, 18, 60, 10}), (Insets{12, 18, 60, 10}));
}

struct PaperCase {
    const char* name;
    Size wanted;
    std::vector<Paper> offered;
    std::string chosen;
    Size size;
};

TEST(PaperChoiceTest, TakesTheSameSizeInEitherOrientationElseTheNearest) {
    // A paper matches when both sides lie within one point of the wanted size, either way round,
    // and the first match in offered order wins; otherwise the nearest usable paper is taken. At
    // 597 by 843, A4 is 1.72 and 1.11 points off, so it is reached only as the nearest. The result
    // keeps the paper's size as offered, not turned, and a paper with a zero side is skipped even
    // on an exact match.
    const Paper a4{"a4", {595.28, 841.89}};
    const Paper letter{"letter", {612, 792}};
    const Paper a3{"a3", {841.89, 1190.55}};
    const Paper broken{"broken", {0, 842}};
    const std::vector<PaperCase> cases{
        {"the default size is A4", {595.3, 841.9}, {letter, a4}, "a4", a4.size},
        {"within a point", {596.2, 842.8}, {letter, a4}, "a4", a4.size},
        {"turned", {841.9, 595.3}, {letter, a4}, "a4", a4.size},
        {"letter", {612, 792}, {a4, letter}, "letter", letter.size},
        {"just over a point away is the nearest instead", {597, 843}, {a4, letter}, "a4", a4.size},
        {"nearest", {620, 800}, {a4, letter, a3}, "letter", letter.size},
        {"nearest turned", {1200, 850}, {a4, letter, a3}, "a3", a3.size},
        {"the first of two that fit",
         {595.3, 841.9},
         {{"first", {595, 842}}, a4},
         "first",
         {595, 842}},
        {"a paper without a side is never chosen",
         {0, 842},
         {broken, letter},
         "letter",
         letter.size},
        {"a negative wish takes the nearest", {-5, 841.9}, {a3, a4}, "a4", a4.size},
        {"nothing offered: the wanted size", {842, 595}, {}, "", {842, 595}},
        {"nothing usable offered: at least a point a side", {0, -3}, {broken}, "", {1, 1}},
    };
    // With nothing usable offered, the wanted size comes back under an empty name, with each side
    // raised to at least 1 point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Paper paper = choosePaper(c.wanted, c.offered);
        EXPECT_EQ(paper.name, c.chosen);
        expectSize(paper.size, c.size);
    }
}

}  // namespace
}  // namespace test
}  // namespace vx
