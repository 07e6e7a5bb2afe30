/*
 * Turns the JSON a page sends for a print into paper sizes, margins and slice positions, and picks
 * paper and page-setup margins for the print panel. readPrintLayout fills a PrintLayout key by
 * key, and each missing or malformed key keeps its default. layoutPlan then asks placeSlice where
 * each slice comes from and where it lands, one PDF page per slice. printInsets and pageMarginsFor
 * fit the wanted margins to a printer's hard margins, and choosePaper picks among the papers a
 * panel offers.
 */
#include "services/PrintGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vx {

namespace {

constexpr double kSliceOverhang = 2;  // CSS pixels captured beyond each side of the column
constexpr double kMinimumSide = 1;
constexpr double kSameSizeTolerance = 1;  // points

bool isNumber(const Json& value) {
    return value.is_number();
}

// A single entry that is not a number empties the whole list, so starts and ends never hold part
// of a list: [0, "x", 900] gives [].
std::vector<double> numbersOrEmpty(const Json& layout, std::string_view key) {
    const auto found = layout.find(key);
    if (found == layout.end() || !found->is_array()) return {};
    std::vector<double> numbers;
    for (const auto& entry : *found) {
        if (!isNumber(entry)) return {};
        numbers.push_back(entry.get<double>());
    }
    return numbers;
}

std::optional<Json> objectOf(const Json& layout, std::string_view key) {
    const auto found = layout.find(key);
    if (found == layout.end() || !found->is_object()) return std::nullopt;
    return *found;
}

bool sameSize(Size a, Size b) {
    return std::abs(a.width - b.width) <= kSameSizeTolerance &&
           std::abs(a.height - b.height) <= kSameSizeTolerance;
}

Size turned(Size size) {
    return {size.height, size.width};
}

double distance(Size wanted, Size paper) {
    auto apart = [&](Size candidate) {
        return std::abs(candidate.width - wanted.width) +
               std::abs(candidate.height - wanted.height);
    };
    return std::min(apart(paper), apart(turned(paper)));
}

}  // namespace

double numberOr(const Json& object, std::string_view key, double fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(key);
    if (found == object.end() || !isNumber(*found)) return fallback;
    const double value = found->get<double>();
    // NaN and infinities are no usable measure, so they take the fallback too.
    return std::isfinite(value) ? value : fallback;
}

Size readPaperSize(const std::optional<Json>& size, Size fallback) {
    if (!size) return fallback;
    return {numberOr(*size, "w", fallback.width), numberOr(*size, "h", fallback.height)};
}

Insets readPrintMargins(const std::optional<Json>& margins) {
    const auto& defaults = kDefaultPrintMargins;
    if (!margins) return defaults;
    return {numberOr(*margins, "top", defaults.top), numberOr(*margins, "left", defaults.left),
            numberOr(*margins, "bottom", defaults.bottom),
            numberOr(*margins, "right", defaults.right)};
}

PageOrientation orientationFor(Size paper) {
    return paper.width > paper.height ? PageOrientation::landscape : PageOrientation::portrait;
}

std::size_t PrintLayout::sliceCount() const {
    return std::min(starts.size(), ends.size());
}

PrintLayout readPrintLayout(const Json& layout) {
    PrintLayout read;
    // A layout that is not an object keeps every default and has no slices, which sends
    // printLayout to the engine.
    if (!layout.is_object()) return read;
    read.page = readPaperSize(objectOf(layout, "page"));
    read.margins = readPrintMargins(objectOf(layout, "margins"));
    read.edLeft = numberOr(layout, "edLeft", read.edLeft);
    read.edTop = numberOr(layout, "edTop", read.edTop);
    read.edWidth = numberOr(layout, "edWidth", read.edWidth);
    read.starts = numbersOrEmpty(layout, "starts");
    read.ends = numbersOrEmpty(layout, "ends");
    return read;
}

PictureDraw placeSlice(const PrintLayout& layout, std::size_t index,
                       std::shared_ptr<const PagePicture> picture) {
    // With edLeft 100, edTop 50, edWidth 600, a slice from 0 to 1000, left margin 54 and top
    // margin 72, the source is {98, 50, 604, 1000} in CSS pixels. The destination is {52.5, 72,
    // 453, 750} in points, so the overhang lands 1.5 points left of the margin. `index` must be
    // below sliceCount().
    const double k = kPointsPerCssPixel;
    const double width = std::max(layout.edWidth + 2 * kSliceOverhang, kMinimumSide);
    const double height = std::max(layout.ends[index] - layout.starts[index], kMinimumSide);
    return PictureDraw{
        std::move(picture),
        Rect{layout.edLeft - kSliceOverhang, layout.edTop + layout.starts[index], width, height},
        Rect{layout.margins.left - kSliceOverhang * k, layout.margins.top, width * k, height * k}};
}

PdfPlan layoutPlan(const PrintLayout& layout, const std::shared_ptr<const PagePicture>& picture) {
    PdfPlan plan;
    for (std::size_t i = 0; i < layout.sliceCount(); ++i) {
        plan.pages.push_back(PdfPagePlan{layout.page, {placeSlice(layout, i, picture)}});
    }
    return plan;
}

Insets printInsets(Insets wanted, Rect paper, Rect printable) {
    // Written as a negation so that a NaN width also returns the wanted margins unchanged.
    if (!(paper.width > 0 && printable.width > 0)) return wanted;
    auto beyond = [](double want, double hard) { return std::max(want - hard, 0.0); };
    return {beyond(wanted.top, printable.minY() - paper.minY()),
            beyond(wanted.left, printable.minX() - paper.minX()),
            beyond(wanted.bottom, paper.maxY() - printable.maxY()),
            beyond(wanted.right, paper.maxX() - printable.maxX())};
}

Insets pageMarginsFor(Insets wanted, Size paper, Insets hard) {
    const Rect paperRect{0, 0, paper.width, paper.height};
    const Rect printable{hard.left, hard.top, paper.width - hard.left - hard.right,
                         paper.height - hard.top - hard.bottom};
    const Insets insets = printInsets(wanted, paperRect, printable);
    // Adding the hard margins back undoes printInsets. A wanted top of 72 with a hard top of 18
    // gives inset 54 and margin 72. A wanted left of 10 with a hard left of 18 gives inset 0 and
    // margin 18, so a margin never drops below the hard one.
    return {hard.top + insets.top, hard.left + insets.left, hard.bottom + insets.bottom,
            hard.right + insets.right};
}

Paper choosePaper(Size wanted, const std::vector<Paper>& offered) {
    const Paper* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const auto& paper : offered) {
        if (!(paper.size.width > 0 && paper.size.height > 0)) continue;
        // The first paper in offered order that matches in either orientation is returned at once,
        // even if a nearer one comes later in the list.
        if (sameSize(paper.size, wanted) || sameSize(turned(paper.size), wanted)) return paper;
        const double apart = distance(wanted, paper.size);
        // Strictly less, so of two equally near papers the earlier one is kept.
        if (apart < nearestDistance) {
            nearest = &paper;
            nearestDistance = apart;
        }
    }
    if (nearest) return *nearest;
    // Reached only when no offered paper has both sides positive; the unnamed paper keeps the
    // wanted size.
    return Paper{"", {std::max(wanted.width, kMinimumSide), std::max(wanted.height, kMinimumSide)}};
}

}  // namespace vx
