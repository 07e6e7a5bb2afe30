#pragma once

#include <memory>
#include <string>

#include "platform/Printing.h"

typedef struct _GtkPrinter GtkPrinter;

namespace vx {

class MainQueue;

// Printing over GTK's print system: a GtkPrintUnixDialog with the page setup inside as the panel,
// WebKit's print operation for a page, and a print job of the chosen printer into which poppler
// draws the pages of a PDF.
// No call runs a main loop of its own except the first isAvailable, which waits for GTK to list
// its printers. Main thread only.
class GtkPrinting final : public Printing {
public:
    explicit GtkPrinting(MainQueue& queue);

    bool isAvailable() override;
    void showPanel(Window& parent, PrintPanelRequest request,
                   std::function<void(std::shared_ptr<PrintJobSetup>)> done) override;
    void printWebView(WebView& view, const PrintJobSetup& setup, Insets margins,
                      PrintDone done) override;
    void printPdf(std::shared_ptr<const PdfDocument> document, const PrintJobSetup& setup,
                  const std::string& jobName, PrintDone done) override;

    // A setup that prints to a PDF file at `path` on the paper `paper`, as the panel gives when
    // the user picks the file printer; none when GTK lists no file printer.
    std::shared_ptr<PrintJobSetup> fileSetup(const std::string& path, Size paper);

private:
    MainQueue& queue_;
    bool available_ = false;
};

}  // namespace vx
