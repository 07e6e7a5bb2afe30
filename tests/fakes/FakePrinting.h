#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Printing.h"

namespace vx::test {

// A print system that records its panels and jobs; the test answers them.
class FakePrinting final : public Printing {
public:
    struct Panel {
        Window* parent = nullptr;
        PrintPanelRequest request;
        std::function<void(std::shared_ptr<PrintJobSetup>)> done;  // empty once answered
    };
    struct Job {
        WebView* view = nullptr;                      // a print of the page itself
        std::shared_ptr<const PdfDocument> document;  // a print of a PDF
        std::string jobName;
        Insets margins;
        Size paper;
        PrintDone done;  // empty once answered
    };

    bool isAvailable() override { return available; }
    void showPanel(Window& parent, PrintPanelRequest request,
                   std::function<void(std::shared_ptr<PrintJobSetup>)> done) override;
    void printWebView(WebView& view, const PrintJobSetup& setup, Insets margins,
                      PrintDone done) override;
    void printPdf(std::shared_ptr<const PdfDocument> document, const PrintJobSetup& setup,
                  const std::string& jobName, PrintDone done) override;

    // Answers the panel as a user accepting the paper the panel chose among `offered`, on a
    // printer with `hard` margins.
    void accept(std::size_t panel, Insets hard = {});
    // Answers the panel as a user closing it.
    void dismiss(std::size_t panel);
    // Panels not answered yet.
    std::size_t openPanels() const;
    // Ends a job.
    void finish(std::size_t job, Result<bool> outcome);

    bool available = true;
    // What the printer offers (A4 and US Letter unless a test says otherwise).
    std::vector<Paper> offered{{"iso_a4", {595.28, 841.89}}, {"na_letter", {612, 792}}};
    std::vector<Panel> panels;
    std::vector<Job> jobs;
};

}  // namespace vx::test
