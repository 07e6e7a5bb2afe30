/*
 * Prints web pages through WebKit and PDFs through a GTK print job, after a print panel or a
 * silent print-to-file setup has produced a GtkJobSetup. Papers are matched by name and size
 * against those GTK or the chosen printer offers, and a custom upright paper is made otherwise;
 * the page setup's orientation then turns it. The panel, the WebKit job and the PDF job each live
 * on the heap beyond the call that starts them and answer their callback at most once, from GTK
 * signals. A PDF is drawn on the main loop in timed turns before the job is sent.
 */
#include "platform/gtk/GtkPrinting.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <poppler.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "core/MainQueue.h"
#include "core/ThreadCheck.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkPdfEngine.h"
#include "platform/gtk/GtkWebView.h"

namespace vx {

namespace {

constexpr const char* kNotPrintable = "This cannot be printed here";
// Paper sizes within one point of each other count as the same paper.
constexpr double kSameSizeTolerance = 1;  // points

// Lets PaperSizePtr free GtkPaperSize copies with GTK's own free function.
struct PaperSizeFree {
    void operator()(GtkPaperSize* size) const { gtk_paper_size_free(size); }
};
using PaperSizePtr = std::unique_ptr<GtkPaperSize, PaperSizeFree>;

// Every orientation other than landscape is shown as portrait.
GtkPageOrientation gtkOrientation(PageOrientation orientation) {
    return orientation == PageOrientation::landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                     : GTK_PAGE_ORIENTATION_PORTRAIT;
}

// The papers on offer, each with the GTK paper it stands for.
struct Offer {
    // Parallel vectors: papers[i] describes sizes[i].
    std::vector<Paper> papers;
    std::vector<PaperSizePtr> sizes;

    // GTK's getters take a non-const pointer, hence the casts; the size is copied, so the caller
    // keeps ownership of `size`.
    void add(const GtkPaperSize* size) {
        papers.push_back(
            Paper{gtk_paper_size_get_name(const_cast<GtkPaperSize*>(size)),
                  {gtk_paper_size_get_width(const_cast<GtkPaperSize*>(size), GTK_UNIT_POINTS),
                   gtk_paper_size_get_height(const_cast<GtkPaperSize*>(size), GTK_UNIT_POINTS)}});
        sizes.emplace_back(gtk_paper_size_copy(const_cast<GtkPaperSize*>(size)));
    }

    // The GTK paper of `chosen`; a paper of its own size when it is none of the offer.
    PaperSizePtr paperFor(const Paper& chosen) const {
        // Name and both sides must all match; a paper of the right size but another name falls
        // through to a custom paper.
        for (std::size_t i = 0; i < papers.size(); ++i) {
            if (papers[i].name == chosen.name &&
                std::abs(papers[i].size.width - chosen.size.width) <= kSameSizeTolerance &&
                std::abs(papers[i].size.height - chosen.size.height) <= kSameSizeTolerance) {
                return PaperSizePtr(gtk_paper_size_copy(sizes[i].get()));
            }
        }
        // Kept upright; the page setup's orientation turns it.
        const double shorter = std::min(chosen.size.width, chosen.size.height);
        const double longer = std::max(chosen.size.width, chosen.size.height);
        // For example a chosen 842 × 595 not in the offer becomes a custom 595 × 842 paper.
        return PaperSizePtr(
            gtk_paper_size_new_custom("custom", "Custom", shorter, longer, GTK_UNIT_POINTS));
    }
};

// Every paper GTK knows, for a printer that lists none of its own.
Offer knownPapers() {
    Offer offer;
    // The list and its paper sizes belong to the caller; add copies each size, so each is freed
    // here.
    GList* sizes = gtk_paper_size_get_paper_sizes(FALSE);
    for (GList* item = sizes; item; item = item->next) {
        auto* size = static_cast<GtkPaperSize*>(item->data);
        offer.add(size);
        gtk_paper_size_free(size);
    }
    g_list_free(sizes);
    return offer;
}

Offer printerPapers(GtkPrinter* printer) {
    Offer offer;
    // A printer whose details GTK has not fetched yet lists no papers, and an empty offer is
    // returned.
    if (!printer || !gtk_printer_has_details(printer)) return offer;
    GList* setups = gtk_printer_list_papers(printer);
    for (GList* item = setups; item; item = item->next) {
        offer.add(gtk_page_setup_get_paper_size(GTK_PAGE_SETUP(item->data)));
    }
    // The list holds page setups with their own references, released here after their paper sizes
    // were copied by add.
    g_list_free_full(setups, g_object_unref);
    return offer;
}

GObjectPtr<GtkPageSetup> pageSetupFor(const Offer& offer, const Paper& chosen,
                                      GtkPageOrientation orientation) {
    auto setup = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    auto paper = offer.paperFor(chosen);
    // GTK's default margins for that paper are applied; printWebView later replaces them.
    gtk_page_setup_set_paper_size_and_default_margins(setup.get(), paper.get());
    gtk_page_setup_set_orientation(setup.get(), orientation);
    return setup;
}

// The printer, settings and page setup a print call needs, each held by reference.
class GtkJobSetup final : public PrintJobSetup {
public:
    GtkJobSetup(GObjectPtr<GtkPrinter> printer, GObjectPtr<GtkPrintSettings> settings,
                GObjectPtr<GtkPageSetup> page)
        : printer_(std::move(printer)), settings_(std::move(settings)), page_(std::move(page)) {}

    Size paperSize() const override {
        return {gtk_page_setup_get_paper_width(page_.get(), GTK_UNIT_POINTS),
                gtk_page_setup_get_paper_height(page_.get(), GTK_UNIT_POINTS)};
    }

    // Zero insets when there is no printer or GTK cannot report margins for this paper.
    Insets hardMargins() const override {
        double top = 0, bottom = 0, left = 0, right = 0;
        if (!printer_ || !gtk_printer_get_hard_margins_for_paper_size(
                             printer_.get(), gtk_page_setup_get_paper_size(page_.get()), &top,
                             &bottom, &left, &right)) {
            return {};
        }
        // The printer's margins are the upright paper's; the page may be turned on it.
        switch (gtk_page_setup_get_orientation(page_.get())) {
            // For landscape the page's top takes the paper's left margin, its left the bottom, its
            // bottom the right and its right the top; the reverse cases rotate the other way.
            case GTK_PAGE_ORIENTATION_LANDSCAPE:
                return {left, bottom, right, top};
            case GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE:
                return {right, top, left, bottom};
            case GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT:
                return {bottom, right, top, left};
            case GTK_PAGE_ORIENTATION_PORTRAIT:
                break;
        }
        return {top, left, bottom, right};
    }

    GtkPrinter* printer() const { return printer_.get(); }
    GtkPrintSettings* settings() const { return settings_.get(); }
    GtkPageSetup* page() const { return page_.get(); }

private:
    GObjectPtr<GtkPrinter> printer_;
    GObjectPtr<GtkPrintSettings> settings_;
    GObjectPtr<GtkPageSetup> page_;
};

// Moves the callback out before calling it, so any later outcome for the same job, such as
// WebKit's finished after failed, finds `done` empty and is dropped.
void deliverOutcome(PrintDone& done, Result<bool> outcome) {
    if (!done) return;
    auto answer = std::move(done);
    done = nullptr;
    guardGlibCallback("print answer", [&] { answer(std::move(outcome)); });
}

// One panel on screen, answered once: by the user, or with nothing when it goes unanswered.
struct Panel {
    std::function<void(std::shared_ptr<PrintJobSetup>)> done;
    // Given the papers of a newly chosen printer, returns the one to select; may be empty, and
    // then the paper is left as it is.
    std::function<Paper(const std::vector<Paper>&)> choosePaper;
    GtkPrinter* printerSeen = nullptr;  // compared only, never used

    // The same answer-once rule as deliverOutcome, for the panel's callback.
    void answer(std::shared_ptr<PrintJobSetup> setup) {
        if (!done) return;
        auto answer = std::move(done);
        done = nullptr;
        guardGlibCallback("print panel answer", [&] { answer(std::move(setup)); });
    }

    static void responded(GtkDialog* dialog, int response, gpointer data) {
        auto* panel = static_cast<Panel*>(data);
        auto* unixDialog = GTK_PRINT_UNIX_DIALOG(dialog);
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unixDialog);
        // Cancel, closing, or OK without a selected printer all answer with nothing.
        if (response == GTK_RESPONSE_OK && printer) {
            auto settings =
                GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(unixDialog));
            // The chosen printer's name is written into the settings so the job setup names it.
            gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
            auto page = GObjectPtr<GtkPageSetup>::adopt(
                gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(unixDialog)));
            // The setup takes its own reference to the printer and a copy of the page setup, so
            // neither depends on the dialog staying alive.
            panel->answer(std::make_shared<GtkJobSetup>(GObjectPtr<GtkPrinter>::retain(printer),
                                                        std::move(settings), std::move(page)));
        } else {
            panel->answer(nullptr);
        }
        // Frees the panel (destroyed below).
        gtk_window_destroy(GTK_WINDOW(dialog));
    }

    static void destroyed(GtkWidget*, gpointer data) {
        // The destroy handler owns the Panel and deletes it on return; answering here covers a
        // dialog that goes away unanswered, such as when its parent is destroyed, and is a no-op
        // after responded.
        std::unique_ptr<Panel> panel(static_cast<Panel*>(data));
        panel->answer(nullptr);
    }

    // Another printer may offer other papers: the paper is chosen again among them.
    static void printerChanged(GObject* dialog, GParamSpec*, gpointer data) {
        auto* panel = static_cast<Panel*>(data);
        auto* unixDialog = GTK_PRINT_UNIX_DIALOG(dialog);
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unixDialog);
        // notify can fire without the printer changing; only a new printer re-chooses the paper.
        if (!printer || printer == panel->printerSeen) return;
        panel->printerSeen = printer;
        const Offer offer = printerPapers(printer);
        // The printer's details may not be in yet; then the current page setup stays until a later
        // notify.
        if (offer.papers.empty() || !panel->choosePaper) return;
        guardGlibCallback("paper choice", [&] {
            const Paper chosen = panel->choosePaper(offer.papers);
            GtkPageSetup* current = gtk_print_unix_dialog_get_page_setup(unixDialog);
            // The user's current orientation is kept while the paper changes.
            auto setup = pageSetupFor(offer, chosen, gtk_page_setup_get_orientation(current));
            gtk_print_unix_dialog_set_page_setup(unixDialog, setup.get());
        });
    }
};

// A page printed by WebKit; answered once, "failed" coming before "finished".
struct WebJob {
    // The reference keeps the operation alive until the job is deleted.
    GObjectPtr<WebKitPrintOperation> operation;
    PrintDone done;
    MainQueue& queue;

    static void failed(WebKitPrintOperation*, GError* error, gpointer data) {
        deliverOutcome(static_cast<WebJob*>(data)->done,
                       Result<bool>::failure(error ? error->message : kNotPrintable));
    }

    // Runs after failed too, then only cleans up since `done` is already empty.
    static void finished(WebKitPrintOperation* operation, gpointer data) {
        auto* job = static_cast<WebJob*>(data);
        deliverOutcome(job->done, Result<bool>::success(true));
        // Disconnects so no signal reaches the job once its deletion is queued.
        g_signal_handlers_disconnect_by_data(operation, job);
        // The operation is still in its signal: let go of it afterwards.
        job->queue.post([job] { delete job; });
    }
};

// A PDF printed page by page from poppler straight into a print job of the chosen printer, each
// page turned to fit on the paper. Drawn in turns of the main loop, so that the windows stay
// responsive.
struct PdfJob : std::enable_shared_from_this<PdfJob> {
    // Drawing stops for the turn once 40 ms have passed, after the page under way.
    static constexpr std::chrono::milliseconds kTurn{40};

    GObjectPtr<GtkPrintJob> job;
    std::shared_ptr<const PdfDocument> document;
    const GtkPdfDocument* pages = nullptr;
    // Owned by the print job; only the cairo context made on it is destroyed here.
    cairo_surface_t* surface = nullptr;  // the job's
    cairo_t* cr = nullptr;               // drawing on it, from the first page to the last
    Size paper;                          // upright
    // Zero-based page indices, in the order they are drawn; the same page may appear more than
    // once.
    std::vector<int> order;
    std::size_t next = 0;
    PrintDone done;
    MainQueue& queue;

    explicit PdfJob(MainQueue& queue) : queue(queue) {}
    // Covers a job that ends before drawSome finishes, such as when it is destroyed mid-way.
    ~PdfJob() {
        if (cr) cairo_destroy(cr);
    }
    PdfJob(const PdfJob&) = delete;
    PdfJob& operator=(const PdfJob&) = delete;

    // The pages the panel asked for: all, or its ranges.
    void choosePages() {
        const int count = pages->pageCount();
        if (gtk_print_job_get_pages(job.get()) == GTK_PRINT_PAGES_RANGES) {
            int ranges = 0;
            GtkPageRange* range = gtk_print_job_get_page_ranges(job.get(), &ranges);
            for (int r = 0; r < ranges; ++r) {
                // Ranges are clamped to existing pages: with five pages, a range 2..10 yields 2, 3
                // and 4, and a range wholly past the end yields none.
                for (int i = std::max(range[r].start, 0); i <= range[r].end && i < count; ++i) {
                    order.push_back(i);
                }
            }
        }
        // All pages when the panel asked for all, or when no asked-for range hit an existing page.
        if (order.empty()) {
            for (int i = 0; i < count; ++i) order.push_back(i);
        }
    }

    void drawPage(int index) {
        PopplerPage* page = poppler_document_get_page(pages->poppler(), index);
        if (!page) return;
        double width = 0, height = 0;
        poppler_page_get_size(page, &width, &height);
        const double shorter = std::min(paper.width, paper.height);
        const double longer = std::max(paper.width, paper.height);
        // Each sheet is turned to match its page: a wider-than-tall page gets the paper's long
        // side across.
        const Size sheet = width > height ? Size{longer, shorter} : Size{shorter, longer};
        // Only PDF and PostScript surfaces can change size per page; any other kind keeps its
        // size.
        switch (cairo_surface_get_type(surface)) {
            case CAIRO_SURFACE_TYPE_PDF:
                cairo_pdf_surface_set_size(surface, sheet.width, sheet.height);
                break;
            case CAIRO_SURFACE_TYPE_PS:
                cairo_ps_surface_set_size(surface, sheet.width, sheet.height);
                break;
            default:
                break;
        }
        // Made once, after the first page's size is set, and reused for every page.
        if (!cr) cr = cairo_create(surface);
        // save and restore keep each page's scale from compounding on the next.
        cairo_save(cr);
        // A page that is not the paper's size is fitted to it.
        const double scale =
            std::min(sheet.width / std::max(width, 1.0), sheet.height / std::max(height, 1.0));
        cairo_scale(cr, scale, scale);
        poppler_page_render_for_printing(page, cr);
        cairo_restore(cr);
        // Ends this page; the next page starts with the size set by its own drawPage.
        cairo_show_page(cr);
        g_object_unref(page);
    }

    void drawSome() {
        const auto turnEnds = std::chrono::steady_clock::now() + kTurn;
        while (next < order.size() && std::chrono::steady_clock::now() < turnEnds) {
            drawPage(order[next++]);
        }
        if (next < order.size()) {
            // The posted task holds a shared_ptr, so the job lives until the next turn.
            queue.post([self = shared_from_this()] { self->drawSome(); });
            return;
        }
        // The context is let go before the surface is finished.
        if (cr) {
            cairo_destroy(cr);
            cr = nullptr;
        }
        // Finishing flushes the surface, and its status then shows any failure while drawing.
        cairo_surface_finish(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            deliverOutcome(
                done, Result<bool>::failure(cairo_status_to_string(cairo_surface_status(surface))));
            return;
        }
        // The heap copy of the shared_ptr keeps the job alive until GTK frees it through the
        // destroy function, after sent has run.
        gtk_print_job_send(
            job.get(), sent, new std::shared_ptr<PdfJob>(shared_from_this()),
            [](gpointer data) { delete static_cast<std::shared_ptr<PdfJob>*>(data); });
    }

    // Reports whether the job reached the printer: an error's message or success.
    static void sent(GtkPrintJob*, gpointer data, const GError* error) {
        auto& self = *static_cast<std::shared_ptr<PdfJob>*>(data);
        deliverOutcome(self->done,
                       error ? Result<bool>::failure(error->message) : Result<bool>::success(true));
    }
};

// Passed a bool to set; answering TRUE stops the enumeration at the first printer found.
gboolean notePrinter(GtkPrinter*, gpointer data) {
    *static_cast<bool*>(data) = true;
    return TRUE;  // one is enough
}

// Keeps the first virtual printer that takes PDF; FALSE lets the enumeration move on.
gboolean takeFilePrinter(GtkPrinter* printer, gpointer data) {
    if (!gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer)) return FALSE;
    *static_cast<GObjectPtr<GtkPrinter>*>(data) = GObjectPtr<GtkPrinter>::retain(printer);
    return TRUE;
}

}  // namespace

GtkPrinting::GtkPrinting(MainQueue& queue) : queue_(queue) {}

bool GtkPrinting::isAvailable() {
    VX_MAIN_THREAD_ONLY(queue_);
    // Only a found printer is remembered; while none is, each call enumerates again, waiting until
    // enumeration is done.
    if (!available_) gtk_enumerate_printers(notePrinter, &available_, nullptr, TRUE);
    return available_;
}

void GtkPrinting::showPanel(Window& parent, PrintPanelRequest request,
                            std::function<void(std::shared_ptr<PrintJobSetup>)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    auto* desktopWindow = dynamic_cast<GtkDesktopWindow*>(&parent);
    GtkWindow* owner = desktopWindow ? desktopWindow->gtkWindow() : nullptr;
    // A window that is not a GTK desktop window cannot parent the panel, so the answer is nothing,
    // at once.
    if (!owner) {
        if (done) done(nullptr);
        return;
    }
    const Offer offer = knownPapers();
    // Without a chooser the panel starts on a fixed size of paper, matched by pageSetupFor.
    const Paper chosen =
        request.choosePaper ? request.choosePaper(offer.papers) : Paper{"", {595.3, 841.9}};
    auto page = pageSetupFor(offer, chosen, gtkOrientation(request.orientation));
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    // Print to File suggests "<file name>.pdf" in the folder the user picks.
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME,
                           request.fileName.c_str());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");

    GtkWidget* dialog = gtk_print_unix_dialog_new(request.title.c_str(), owner);
    auto* unixDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    gtk_print_unix_dialog_set_embed_page_setup(unixDialog, TRUE);
    gtk_print_unix_dialog_set_page_setup(unixDialog, page.get());
    gtk_print_unix_dialog_set_settings(unixDialog, settings.get());
    // Both kinds of job make PDF or PostScript as the printer wants; copies and the like are the
    // printer's.
    gtk_print_unix_dialog_set_manual_capabilities(
        unixDialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                                      GTK_PRINT_CAPABILITY_GENERATE_PS));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Destroyed with its parent, which sends destroy and so answers nothing.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);

    // Owned by the dialog's destroy handler from here on.
    auto* panel = new Panel{std::move(done), std::move(request.choosePaper)};
    g_signal_connect(dialog, "response", G_CALLBACK(Panel::responded), panel);
    g_signal_connect(dialog, "destroy", G_CALLBACK(Panel::destroyed), panel);
    // Re-chooses the paper whenever the user picks another printer.
    g_signal_connect(dialog, "notify::selected-printer", G_CALLBACK(Panel::printerChanged), panel);
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkPrinting::printWebView(WebView& view, const PrintJobSetup& setup, Insets margins,
                               PrintDone done) {
    VX_MAIN_THREAD_ONLY(queue_);
    auto* gtkView = dynamic_cast<GtkWebView*>(&view);
    // Only GTK views and setups made here can be printed; anything else fails at once.
    const auto* gtkSetup = dynamic_cast<const GtkJobSetup*>(&setup);
    if (!gtkView || !gtkSetup) {
        deliverOutcome(done, Result<bool>::failure(kNotPrintable));
        return;
    }
    // WebKit lays the page out inside the page setup's margins.
    auto page = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_copy(gtkSetup->page()));
    // Set on a copy, so the setup's own page setup keeps its margins for later jobs.
    gtk_page_setup_set_top_margin(page.get(), margins.top, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(page.get(), margins.left, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(page.get(), margins.bottom, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(page.get(), margins.right, GTK_UNIT_POINTS);

    auto operation = GObjectPtr<WebKitPrintOperation>::adopt(
        webkit_print_operation_new(WEBKIT_WEB_VIEW(gtkView->widget())));
    webkit_print_operation_set_page_setup(operation.get(), page.get());
    webkit_print_operation_set_print_settings(operation.get(), gtkSetup->settings());
    // Deleted through the queue after finished; it holds a reference to the operation until then.
    auto* job = new WebJob{operation, std::move(done), queue_};
    g_signal_connect(operation.get(), "failed", G_CALLBACK(WebJob::failed), job);
    g_signal_connect(operation.get(), "finished", G_CALLBACK(WebJob::finished), job);
    webkit_print_operation_print(operation.get());
}

void GtkPrinting::printPdf(std::shared_ptr<const PdfDocument> document, const PrintJobSetup& setup,
                           const std::string& jobName, PrintDone done) {
    VX_MAIN_THREAD_ONLY(queue_);
    const auto* pages = dynamic_cast<const GtkPdfDocument*>(document.get());
    const auto* gtkSetup = dynamic_cast<const GtkJobSetup*>(&setup);
    // Also rejects a setup without a printer and a document without pages.
    if (!pages || !gtkSetup || !gtkSetup->printer() || pages->pageCount() < 1) {
        deliverOutcome(done, Result<bool>::failure(kNotPrintable));
        return;
    }
    // A print job of its own rather than a print operation: an operation asks the desktop's
    // print portal instead whenever GTK believes it runs in a sandbox.
    auto job = std::make_shared<PdfJob>(queue_);
    job->job = GObjectPtr<GtkPrintJob>::adopt(gtk_print_job_new(
        jobName.c_str(), gtkSetup->printer(), gtkSetup->settings(), gtkSetup->page()));
    // Held so that `pages`, which points into this document, stays valid while the job draws.
    job->document = std::move(document);
    job->pages = pages;
    job->done = std::move(done);
    GtkPaperSize* paper = gtk_page_setup_get_paper_size(gtkSetup->page());
    job->paper = {gtk_paper_size_get_width(paper, GTK_UNIT_POINTS),
                  gtk_paper_size_get_height(paper, GTK_UNIT_POINTS)};
    // Freed automatically on leaving the scope, on every path.
    g_autoptr(GError) error = nullptr;
    job->surface = gtk_print_job_get_surface(job->job.get(), &error);
    if (!job->surface) {
        deliverOutcome(job->done, Result<bool>::failure(error ? error->message : kNotPrintable));
        return;
    }
    // Pages must be chosen before drawing, since drawSome walks `order`.
    job->choosePages();
    job->drawSome();
}

std::shared_ptr<PrintJobSetup> GtkPrinting::fileSetup(const std::string& path, Size paper) {
    VX_MAIN_THREAD_ONLY(queue_);
    GObjectPtr<GtkPrinter> printer;
    // Waits for enumeration, then holds a reference to the file printer, or stays empty.
    gtk_enumerate_printers(takeFilePrinter, &printer, nullptr, TRUE);
    if (!printer) return nullptr;
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer.get()));
    // Conversion fails for a path that is not absolute; then there is no setup.
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return nullptr;
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // An empty offer always yields a custom paper of the given size.
    Offer none;
    // The custom paper is upright and the orientation turns it back: 842 × 595 becomes a 595 × 842
    // paper set to landscape.
    auto page = pageSetupFor(none, Paper{"", paper},
                             paper.width > paper.height ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                        : GTK_PAGE_ORIENTATION_PORTRAIT);
    return std::make_shared<GtkJobSetup>(std::move(printer), std::move(settings), std::move(page));
}

}  // namespace vx
