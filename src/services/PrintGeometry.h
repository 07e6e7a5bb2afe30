#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "platform/PdfEngine.h"
#include "platform/Printing.h"

namespace vx {

// What the page measured for a print of its own layout, and where its captures land on paper.
// The page measures in CSS pixels of its content; one CSS pixel prints as 0.75 point.
inline constexpr double kPointsPerCssPixel = 0.75;
inline constexpr Size kDefaultPaperSize{595.3, 841.9};
inline constexpr Insets kDefaultPrintMargins{72, 54, 54, 54};

// `key` of `object` when it is a number (not a boolean), else `fallback`.
double numberOr(const Json& object, std::string_view key, double fallback);

// {"w", "h"} in points, each side that is missing or no number taken from `fallback`; no bound.
Size readPaperSize(const std::optional<Json>& size, Size fallback = kDefaultPaperSize);
// {"top", "left", "bottom", "right"} in points, with the default margins for what is missing.
Insets readPrintMargins(const std::optional<Json>& margins);
// Landscape only when the paper is wider than high.
PageOrientation orientationFor(Size paper);

struct PrintLayout {
    Size page = kDefaultPaperSize;
    // All four sides: the top and left place the slices; all four serve the fallback.
    Insets margins = kDefaultPrintMargins;
    double edLeft = 0;
    double edTop = 0;
    double edWidth = 600;
    std::vector<double> starts;
    std::vector<double> ends;

    // A slice needs both its start and its end; extra entries of either list are ignored.
    std::size_t sliceCount() const;
};

// Reads the "layout" object of a print; keys of the wrong type take their defaults, and a list
// with anything but numbers in it counts as empty.
PrintLayout readPrintLayout(const Json& layout);

// Where slice `index` is taken from the content and where it lands on its page. The capture
// reaches 2 CSS pixels beyond each side of the column, and the column's left edge lands on the
// left margin; a slice is at least 1 pixel high and wide.
PictureDraw placeSlice(const PrintLayout& layout, std::size_t index,
                       std::shared_ptr<const PagePicture> picture);
// One page per slice, in slice order, on the layout's paper.
PdfPlan layoutPlan(const PrintLayout& layout, const std::shared_ptr<const PagePicture>& picture);

// How far inside the paper's printable area the content must stay so that it starts at `wanted`
// from the paper's edges: each side's wanted margin less the printer's hard margin, never below
// 0; the wanted margins unchanged when either area has no width.
Insets printInsets(Insets wanted, Rect paper, Rect printable);
// The page-setup margins that give `wanted` on a printer with `hard` margins on `paper`.
Insets pageMarginsFor(Insets wanted, Size paper, Insets hard);

// The offered paper of the wanted size within a point, in either orientation, else the nearest
// one. Papers with a side of 0 or less are never chosen; with none left, a paper of the wanted
// size, each side at least 1 point.
Paper choosePaper(Size wanted, const std::vector<Paper>& offered);

}  // namespace vx
