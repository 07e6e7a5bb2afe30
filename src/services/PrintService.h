#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/Json.h"
#include "platform/PdfEngine.h"
#include "platform/Printing.h"
#include "webhost/BridgeCall.h"

namespace vx {

class Platform;
struct PageServices;
class WebViewController;

// Printing for the pages: a PDF they hand over, slices of their own layout composed into pages,
// or the page itself laid out by the engine. Every path ends in the print panel and answers
// "printed", "cancelled" or an error text. One panel is up at a time; a print asked for
// meanwhile waits its turn. Main thread only.
class PrintService {
public:
    static constexpr const char* kUnavailableError = "Printing is not available on this device";
    static constexpr const char* kNoPagesError = "The PDF has no pages";
    static constexpr const char* kPrinted = "printed";
    static constexpr const char* kCancelled = "cancelled";
    // Lets the page undo what it changed to measure its layout.
    static constexpr const char* kRestoreScript =
        "window.__vxPrintRestore && window.__vxPrintRestore()";

    PrintService(Platform& platform, std::shared_ptr<Printing> printing,
                 std::shared_ptr<PdfEngine> pdf);
    ~PrintService();
    PrintService(const PrintService&) = delete;
    PrintService& operator=(const PrintService&) = delete;

    // Serves "printPdf" and "print" of `services`; this service must outlive them.
    void install(PageServices& services);

    // The decoded bytes of "printPdf". Bytes that are no PDF, or a PDF without pages, are answered
    // with the reason and show no panel.
    void printPdf(std::string pdf, std::string title, BridgeCall call);
    // "print" with a layout: the slices of one picture of the page, one per page.
    void printLayout(std::string title, const Json& layout, BridgeCall call);
    // "print" without a layout: the engine lays the page out inside the margins.
    void printPage(std::string title, const std::optional<Json>& margins,
                   const std::optional<Json>& size, BridgeCall call);

    // The paper size the window's latest print asked for (the default before any).
    Size printPaperSize(const WebViewController& controller) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vx
