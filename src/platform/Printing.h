#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "platform/Window.h"

namespace vx {

class PdfDocument;
class WebView;

// Distances from the paper's edges, in points.
struct Insets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool operator==(const Insets&) const = default;
};

enum class PageOrientation { portrait, landscape };

// A paper the print system offers: its name and its size in points, as the printer lists it.
struct Paper {
    std::string name;
    Size size;
};

// What the user accepted in the print panel: the printer, its settings and the page setup.
class PrintJobSetup {
public:
    virtual ~PrintJobSetup() = default;
    // The chosen paper's size in points, in the chosen orientation.
    virtual Size paperSize() const = 0;
    // What the printer cannot print on at the chosen paper's edges; zeros when it does not say.
    virtual Insets hardMargins() const = 0;
};

struct PrintPanelRequest {
    // Shown as the job's name.
    std::string title;
    // What Print to File suggests, before its ".pdf": one file name, never a path.
    std::string fileName;
    // The paper the panel starts with, picked among those offered by `choosePaper`, which is asked
    // again whenever the offer changes (another printer).
    std::function<Paper(const std::vector<Paper>& offered)> choosePaper;
    PageOrientation orientation = PageOrientation::portrait;
};

// How a print job ended: true printed, false cancelled; a failure carries the system's message.
using PrintDone = std::function<void(Result<bool> outcome)>;

// The desktop's print system: one print panel and the jobs it starts. Main thread only; each
// completion runs once, on the main thread.
class Printing {
public:
    virtual ~Printing() = default;

    // True when the system lists a printer (a file printer counts).
    virtual bool isAvailable() = 0;
    // Shows the print panel over `parent`. `done` gets the accepted setup, none when the user
    // cancels or closes the panel, or the window goes away.
    virtual void showPanel(Window& parent, PrintPanelRequest request,
                           std::function<void(std::shared_ptr<PrintJobSetup>)> done) = 0;
    // Prints what `view` shows with its own layout, inside `margins` of each page.
    virtual void printWebView(WebView& view, const PrintJobSetup& setup, Insets margins,
                              PrintDone done) = 0;
    // Prints every page of `document`, each on a page turned to fit it, as the job `jobName`.
    virtual void printPdf(std::shared_ptr<const PdfDocument> document, const PrintJobSetup& setup,
                          const std::string& jobName, PrintDone done) = 0;
};

}  // namespace vx
