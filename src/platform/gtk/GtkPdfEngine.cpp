/*
 * Opens PDFs with poppler and writes new ones with cairo. open keeps the input bytes alive beside
 * the PopplerDocument, which reads every page's size once. write returns a CairoPdfWriter: the
 * first addPage opens its surface, each page is painted white with its picture parts drawn over it
 * and then emitted, and finish hands over the collected bytes. paint turns a picture's CSS-unit
 * source rectangle into pixels and scales only those pixels into the target.
 */
#include "platform/gtk/GtkPdfEngine.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/gtk/GtkPagePicture.h"

namespace vx {

namespace {

constexpr const char* kComposeError = "The PDF could not be made";

// This is cairo's write callback, and each chunk is appended to the string passed as the closure.
// An allocation failure is turned into CAIRO_STATUS_NO_MEMORY, so no exception crosses into C;
// cairo then marks the surface as failed, and close reports it.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

// Paints the part of the picture under `draw.source` over `draw.target`; what the source reaches
// beyond the picture stays as the page is (white).
void paint(cairo_t* cr, const PictureDraw& draw) {
    const auto* picture = dynamic_cast<const GtkPagePicture*>(draw.picture.get());
    if (!picture || draw.source.width <= 0 || draw.source.height <= 0) return;
    const double scale = picture->pixelsPerCss();
    const Rect area = picture->area();
    // The source is in CSS units, relative to the picture's area, turned into picture pixels.
    // Example: with area x 100, source x 150 and 2 pixels per CSS unit, left = 100; a source width
    // of 40 gives width 80.
    const double left = (draw.source.x - area.x) * scale;
    const double top = (draw.source.y - area.y) * scale;
    const double width = draw.source.width * scale;
    const double height = draw.source.height * scale;
    // The whole pixels that the source touches, inside the picture.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(picture->pixelWidth(), static_cast<int>(std::ceil(left + width)));
    const int y1 = std::min(picture->pixelHeight(), static_cast<int>(std::ceil(top + height)));
    if (x1 <= x0 || y1 <= y0) return;

    // A view into the picture's pixels: no copy. The snapshot is opaque, so no alpha goes out.
    unsigned char* origin = const_cast<unsigned char*>(picture->pixels()) +
                            static_cast<std::size_t>(y0) * picture->stride() +
                            static_cast<std::size_t>(x0) * 4;
    cairo_surface_t* part = cairo_image_surface_create_for_data(
        origin, CAIRO_FORMAT_RGB24, x1 - x0, y1 - y0, static_cast<int>(picture->stride()));
    cairo_save(cr);
    cairo_rectangle(cr, draw.target.x, draw.target.y, draw.target.width, draw.target.height);
    cairo_clip(cr);
    cairo_translate(cr, draw.target.x, draw.target.y);
    // Picture pixels are mapped to target units: a target width of 160 over a width of 80 scales
    // by 2. Offsetting by x0 - left puts the source's sub-pixel start at the target's corner, and
    // the clip trims the rounded-out edge pixels.
    cairo_scale(cr, draw.target.width / width, draw.target.height / height);
    cairo_set_source_surface(cr, part, x0 - left, y0 - top);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

// A cairo PDF surface that writes to memory; each page is drawn and given out as it comes, so its
// pictures can go right after.
class CairoPdfWriter final : public PdfWriter {
public:
    CairoPdfWriter(std::optional<std::string> title, std::optional<std::string> creator)
        : title_(std::move(title)), creator_(std::move(creator)) {}
    ~CairoPdfWriter() override { close(); }
    CairoPdfWriter(const CairoPdfWriter&) = delete;
    CairoPdfWriter& operator=(const CairoPdfWriter&) = delete;

    void addPage(const PdfPagePlan& page) override {
        // The first page's size opens the surface; every page then sets its own size before
        // anything is drawn on it.
        if (!surface_) open(page.size);
        cairo_pdf_surface_set_size(surface_, page.size.width, page.size.height);
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
        for (const auto& draw : page.draws) paint(cr_, draw);
        cairo_show_page(cr_);
    }

    Result<std::string> finish() override {
        // Without any page there is no surface; a second finish fails too, since close cleared the
        // surface.
        if (!surface_) return Result<std::string>::failure(kComposeError);
        const bool made = close();
        if (!made) return Result<std::string>::failure(kComposeError);
        return Result<std::string>::success(std::move(bytes_));
    }

private:
    void open(Size first) {
        surface_ =
            cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, first.width, first.height);
        if (title_) {
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title_->c_str());
        }
        if (creator_) {
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, creator_->c_str());
        }
        cr_ = cairo_create(surface_);
    }

    // True when everything was drawn and written.
    bool close() {
        if (!surface_) return false;
        // The context's status is read before it is destroyed, and the surface's after finishing,
        // because finishing flushes the last output through appendBytes and can fail there.
        const cairo_status_t drawn = cairo_status(cr_);
        cairo_destroy(cr_);
        cairo_surface_finish(surface_);
        const cairo_status_t finished = cairo_surface_status(surface_);
        cairo_surface_destroy(surface_);
        // With both pointers cleared, the destructor's close after finish returns false without
        // touching freed objects.
        cr_ = nullptr;
        surface_ = nullptr;
        return drawn == CAIRO_STATUS_SUCCESS && finished == CAIRO_STATUS_SUCCESS;
    }

    std::optional<std::string> title_;
    std::optional<std::string> creator_;
    std::string bytes_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

}  // namespace

// A page poppler cannot return keeps a default-constructed Size, so sizes_ still holds one entry
// per page index.
GtkPdfDocument::GtkPdfDocument(PopplerDocument* document, std::unique_ptr<const std::string> bytes)
    : bytes_(std::move(bytes)), document_(document) {
    const int count = poppler_document_get_n_pages(document_);
    for (int i = 0; i < count; ++i) {
        PopplerPage* page = poppler_document_get_page(document_, i);
        Size size;
        // Already turned for a page rotated by 90 or 270 degrees.
        if (page) poppler_page_get_size(page, &size.width, &size.height);
        if (page) g_object_unref(page);
        sizes_.push_back(size);
    }
}

GtkPdfDocument::~GtkPdfDocument() {
    // bytes_ is destroyed only after this body runs, so the document's reference is dropped before
    // the memory it reads goes away.
    g_object_unref(document_);
}

Result<std::shared_ptr<const PdfDocument>> GtkPdfEngine::open(std::string bytes) {
    using Opened = Result<std::shared_ptr<const PdfDocument>>;
    // poppler keeps reading the bytes, which the document keeps where they are.
    auto held = std::make_unique<std::string>(std::move(bytes));
    // g_bytes_new_static wraps the buffer without copying it; moving the unique_ptr into the
    // document keeps the buffer at the same address.
    g_autoptr(GBytes) view = g_bytes_new_static(held->data(), held->size());
    g_autoptr(GError) error = nullptr;
    PopplerDocument* document = poppler_document_new_from_bytes(view, nullptr, &error);
    if (!document) return Opened::failure(error ? error->message : "This is not a PDF document");
    return Opened::success(std::make_shared<GtkPdfDocument>(document, std::move(held)));
}

std::unique_ptr<PdfWriter> GtkPdfEngine::write(const PdfPlan& info) {
    return std::make_unique<CairoPdfWriter>(info.title, info.creator);
}

}  // namespace vx
