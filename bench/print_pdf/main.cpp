// Pages per second that printing a PDF draws into a print-to-file job (poppler pages into the
// file printer's job, as the print panel's file printer gets them), against poppler drawing the
// same pages onto a cairo PDF surface of its own, measured in one run on one 200-page document.
// Prints both rates and their ratio. Run under xvfb-run.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <poppler.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/PrivateTempDir.h"
#include "platform/gtk/GtkPdfEngine.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkPrinting.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 200;
constexpr int kRuns = 3;
constexpr double kGiveUpSeconds = 600;

// The cairo stream callback: it appends each chunk to the std::string given as closure and always
// reports success, so the stream never fails.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A document of text and shapes on every page, as office documents are.
std::string makeDocument() {
    std::string bytes;
    // 595 by 842 points is A4; the print setup below asks for 595.28 by 841.89.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &bytes, 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    for (int page = 0; page < kPages; ++page) {
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.8);
        cairo_rectangle(cr, 54, 40, 487, 20);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int line = 0; line < 60; ++line) {
            cairo_move_to(cr, 54, 80 + line * 12);
            const std::string text = "Page " + std::to_string(page + 1) + ", line " +
                                     std::to_string(line + 1) +
                                     ": the quick brown fox jumps over the lazy dog again.";
            cairo_show_text(cr, text.c_str());
        }
        cairo_set_line_width(cr, 2);
        // 6.283 radians is about 2π, so this strokes a full circle of radius 30.
        cairo_arc(cr, 480, 780, 30, 0, 6.283);
        cairo_stroke(cr);
        cairo_show_page(cr);
    }
    // The bytes string is complete only once the surface is destroyed, because that finishes the
    // PDF stream.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return bytes;
}

// Poppler alone: every page onto a cairo PDF surface written to a file.
double baselineSeconds(const vx::GtkPdfDocument& document, const fs::path& file) {
    const auto begin = std::chrono::steady_clock::now();
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < document.pageCount(); ++i) {
        // Each page is fetched and released inside the loop, so at most one page object is alive
        // at a time.
        PopplerPage* page = poppler_document_get_page(document.poppler(), i);
        poppler_page_render_for_printing(page, cr);
        cairo_show_page(cr);
        g_object_unref(page);
    }
    cairo_destroy(cr);
    // Finishing flushes the PDF to the file before the clock stops.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Returns the wall time from starting the job until its completion callback runs. It returns
// nullopt when there is no file setup, no callback within kGiveUpSeconds, a failed or false
// result, or no file at the path.
std::optional<double> printSeconds(vx::GtkPlatform& platform, vx::GtkPrinting& printing,
                                   std::shared_ptr<const vx::PdfDocument> document,
                                   const fs::path& file) {
    auto setup = printing.fileSetup(file.string(), {595.28, 841.89});
    if (!setup) return std::nullopt;
    std::optional<vx::Result<bool>> outcome;
    const auto begin = std::chrono::steady_clock::now();
    printing.printPdf(std::move(document), *setup, "bench",
                      [&](vx::Result<bool> done) { outcome = std::move(done); });
    // The job reports back through the main loop, so the loop must be spun here; otherwise outcome
    // never gets a value.
    platform.iterateUntil([&] { return outcome.has_value(); }, kGiveUpSeconds);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!outcome || !outcome->ok() || !outcome->value() || !fs::exists(file)) return std::nullopt;
    return seconds;
}

}  // namespace

int main() {
    vx::GtkPlatform platform("com.corbanix.vxoffice.bench", false);
    if (!platform.startWithoutApplication()) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }
    const fs::path folder = vx::makePrivateTempDir("vx-bench-print-");
    vx::GtkPdfEngine engine;
    auto opened = engine.open(makeDocument());
    if (!opened.ok()) {
        std::fprintf(stderr, "the document did not open: %s\n", opened.error().c_str());
        return 1;
    }
    auto document = opened.value();
    // The baseline needs the poppler handle, so the opened document is cast to the GTK type; a
    // reference dynamic_cast throws std::bad_cast if it is some other type.
    const auto& pages = dynamic_cast<const vx::GtkPdfDocument&>(*document);
    vx::GtkPrinting printing(platform.mainQueue());

    // Starting at 1e9 seconds means the first run's time always replaces these values.
    double best = 1e9;
    double bestBaseline = 1e9;
    // Each run times the baseline and then the print job, and each side keeps its fastest run,
    // which reduces the effect of one-off stalls.
    for (int run = 0; run < kRuns; ++run) {
        bestBaseline = std::min(bestBaseline, baselineSeconds(pages, folder / "baseline.pdf"));
        auto seconds = printSeconds(platform, printing, document, folder / "printed.pdf");
        if (!seconds) {
            std::fprintf(stderr, "the print job did not finish\n");
            return 1;
        }
        best = std::min(best, *seconds);
    }
    // The error_code overload keeps a failed cleanup from throwing after the measurements are
    // done.
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    // Rates are pages over the best time, so a best of 0.5 s gives 400 pages/s; a ratio above 1
    // means the print job was faster.
    const double printed = kPages / best;
    const double baseline = kPages / bestBaseline;
    std::printf("A %d-page PDF, best of %d runs\n", kPages, kRuns);
    std::printf("%-48s %8.1f pages/s\n", "print job of the file printer", printed);
    std::printf("%-48s %8.1f pages/s\n", "poppler onto a cairo PDF surface (baseline)", baseline);
    std::printf("%-48s %8.2f   (goal >= 0.8)\n", "ratio", printed / baseline);
    return 0;
}
