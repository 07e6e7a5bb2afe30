#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Result.h"
#include "platform/Rect.h"
#include "platform/Window.h"

namespace vx {

class PagePicture;

// A PDF document opened from bytes. Immutable; may be read from any thread.
class PdfDocument {
public:
    virtual ~PdfDocument() = default;
    virtual int pageCount() const = 0;
    // The page's size in points as it is shown: width and height swapped for a page turned by 90
    // or 270 degrees.
    virtual Size pageSize(int index) const = 0;
};

// Where part of a picture goes on a page: `source` in the picture's CSS pixels (it may reach
// beyond the picture, which shows as white there), stretched over `target` in points, origin at
// the page's top-left corner.
struct PictureDraw {
    std::shared_ptr<const PagePicture> picture;
    Rect source;
    Rect target;
};

struct PdfPagePlan {
    Size size;  // points
    std::vector<PictureDraw> draws;
};

// A document to make: white pages in order, each with its pictures.
struct PdfPlan {
    std::vector<PdfPagePlan> pages;
    std::optional<std::string> title;
    std::optional<std::string> creator;
};

// Reads and makes PDF documents. Thread-safe: both calls may run on any thread.
class PdfEngine {
public:
    virtual ~PdfEngine() = default;
    // The document in `bytes`, or the PDF library's reason when they do not open as one.
    virtual Result<std::shared_ptr<const PdfDocument>> open(std::string bytes) = 0;
    // The bytes of the planned document, or why it could not be made.
    virtual Result<std::string> compose(const PdfPlan& plan) = 0;
};

}  // namespace vx
