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

// Where part of a picture goes on a page: `source` in the document's CSS pixels (it may reach
// beyond the picture's area, which shows as white there), stretched over `target` in points,
// origin at the page's top-left corner.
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

// Makes one document a page at a time, so that only the page being drawn needs its pictures.
// Used from one thread at a time, any thread.
class PdfWriter {
public:
    virtual ~PdfWriter() = default;
    virtual void addPage(const PdfPagePlan& page) = 0;
    // The document's bytes, or why it could not be made (no page, or drawing failed).
    virtual Result<std::string> finish() = 0;
};

// Reads and makes PDF documents. Thread-safe: the calls may run on any thread.
class PdfEngine {
public:
    virtual ~PdfEngine() = default;
    // The document in `bytes`, or the PDF library's reason when they do not open as one.
    virtual Result<std::shared_ptr<const PdfDocument>> open(std::string bytes) = 0;
    // A document of the plan's title and creator, its pages to come.
    virtual std::unique_ptr<PdfWriter> write(const PdfPlan& info) = 0;
    // The bytes of the planned document, or why it could not be made.
    Result<std::string> compose(const PdfPlan& plan) {
        auto writer = write(plan);
        for (const auto& page : plan.pages) writer->addPage(page);
        return writer->finish();
    }
};

}  // namespace vx
