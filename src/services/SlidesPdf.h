#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Json.h"
#include "core/Result.h"
#include "platform/PdfEngine.h"
#include "webhost/BridgeCall.h"

namespace vx {

class Platform;
struct PageServices;

enum class ComposedForm { bytes, base64 };

class WebViewController;

// Captures the source of each draw of `plan` from the window's web view, one after another, and
// composes the pages off the main thread as their captures come, so that only the pictures of the
// pages not written yet are held. `done` gets the document, as bytes or as base64 text, on the main
// thread; a failed capture fails it once every capture has answered, and a window that is gone
// fails it at once, as does a capture that the engine does not answer in time (its time grows
// with its area); nothing of the document is kept then, and a late answer is dropped.
void composeCaptures(Platform& platform, std::shared_ptr<PdfEngine> pdf,
                     std::weak_ptr<const WebViewController> window, PdfPlan plan, ComposedForm form,
                     std::function<void(Result<std::string>)> done);

// How long the engine has to answer the capture of `area` (CSS pixels) before a composition gives
// up on it.
double captureTimeLimit(Rect area);

// What the op "pdf" asks for: each slide's rectangle in the page's content (CSS pixels), the page
// size of the document (points) and its title.
struct SlidesRequest {
    std::vector<Rect> rects;
    Size size{960, 540};
    std::string title = "Presentation";
};

// Rectangles default to (0, 0, 1, 1), each side at least 1; a "rects" with anything but objects in
// it counts as empty. Each side of the size is at least 1.
SlidesRequest readSlidesRequest(const Json& body);
// One page per slide, each slide stretched over its whole page.
PdfPlan slidesPlan(const SlidesRequest& request, const std::shared_ptr<const PagePicture>& picture,
                   const std::string& creator);
// The document's creator: the program's name, "VX" without one.
std::string pdfCreator(const std::string& programName);

// The op "pdf": the presentation's slides, as the page shows them, in one PDF document answered
// as base64 text. Main thread only.
class SlidesPdf {
public:
    static constexpr const char* kNoSlidesError = "There are no slides to export";
    static constexpr const char* kFailedError = "Could not make the PDF";

    // `programName` names the documents' creator.
    SlidesPdf(Platform& platform, std::shared_ptr<PdfEngine> pdf, std::string programName);
    ~SlidesPdf();
    SlidesPdf(const SlidesPdf&) = delete;
    SlidesPdf& operator=(const SlidesPdf&) = delete;

    // Serves "pdf" of `services`; this object must outlive them.
    void install(PageServices& services);
    void make(BridgeCall call);

private:
    Platform& platform_;
    const std::shared_ptr<PdfEngine> pdf_;
    const std::string creator_;
    // Expires with this object, so that late answers know it is gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace vx
