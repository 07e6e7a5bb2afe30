/*
 * Builds PDFs from captures of the live page. composeCaptures captures every draw of a PdfPlan
 * from the window's web view, page by page, and hands each completed page to a PdfWriter on the
 * background queue while later captures go on. A CaptureRun holds that state on the main thread:
 * captures run one at a time, each under a time limit, and pages are written one at a time, so no
 * two tasks use the writer together. The run ends with the finished document, as bytes or base64,
 * or with the first error it met. SlidesPdf serves the slide request with one PDF page per
 * rectangle.
 */
#include "services/SlidesPdf.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "core/Base64.h"
#include "core/ThreadCheck.h"
#include "platform/Platform.h"
#include "services/PrintGeometry.h"
#include "webhost/PageServices.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

constexpr double kMinimumSide = 1;
constexpr const char* kCreatorWithoutName = "VX";
constexpr const char* kViewGone = "The page is gone";
constexpr const char* kCaptureTimedOut = "The page's picture did not come in time";
// A capture brings its area into view a piece at a time: a bigger area may take longer.
constexpr double kCaptureSeconds = 20;
constexpr double kCaptureSecondsPerMegapixel = 5;

// An entry that is not an object voids the whole list. Missing coordinates are 0 and sides are
// raised to at least 1, so {"x": 10} gives {10, 0, 1, 1}.
std::vector<Rect> readRects(const Json& body) {
    const auto found = body.find("rects");
    if (found == body.end() || !found->is_array()) return {};
    std::vector<Rect> rects;
    for (const auto& entry : *found) {
        if (!entry.is_object()) return {};
        rects.push_back(Rect{numberOr(entry, "x", 0), numberOr(entry, "y", 0),
                             std::max(numberOr(entry, "w", kMinimumSide), kMinimumSide),
                             std::max(numberOr(entry, "h", kMinimumSide), kMinimumSide)});
    }
    return rects;
}

// One composition under way: the pages still to capture, those captured and not written yet,
// and the document being written.
struct CaptureRun : std::enable_shared_from_this<CaptureRun> {
    CaptureRun(Platform& platform, std::unique_ptr<PdfWriter> writer,
               std::weak_ptr<const WebViewController> window, PdfPlan plan, ComposedForm form,
               std::function<void(Result<std::string>)> done)
        : platform(platform),
          writer(std::move(writer)),
          window(std::move(window)),
          plan(std::move(plan)),
          form(form),
          done(std::move(done)) {}

    Platform& platform;
    // Used by one background task at a time: each starts after the previous one answered.
    std::shared_ptr<PdfWriter> writer;
    const std::weak_ptr<const WebViewController> window;
    PdfPlan plan;
    const ComposedForm form;
    std::function<void(Result<std::string>)> done;
    // page and draw index the next draw to capture; pages before page have already been moved out
    // of plan.
    std::size_t page = 0;
    std::size_t draw = 0;
    std::deque<PdfPagePlan> unwritten;
    // True while a background task holds the writer, either adding a page or finishing.
    bool writing = false;
    // Only the first error is kept; once set, later pictures are dropped and no more pages are
    // queued for writing.
    std::optional<std::string> failure;
    // Counts the captures asked for, so that an answer knows whether it is still awaited.
    std::uint64_t captures = 0;
    MainQueue::TimerId timer = 0;
    bool abandoned = false;

    void captureNext() {
        while (page < plan.pages.size() && draw >= plan.pages[page].draws.size()) pageCaptured();
        if (page >= plan.pages.size()) {
            write();
            return;
        }
        // The web view is looked up again for each capture, so a window closed mid-run ends the
        // run with kViewGone.
        auto controller = window.lock();
        WebView* shown = controller ? controller->webView() : nullptr;
        if (!shown) {
            abandon(kViewGone);
            return;
        }
        const Rect source = plan.pages[page].draws[draw].source;
        const std::uint64_t asked = ++captures;
        // Each capture gets its own timer; the asked number makes a late timer for an earlier
        // capture do nothing.
        timer = platform.mainQueue().postAfter(captureTimeLimit(source),
                                               [self = shared_from_this(), asked] {
                                                   if (self->captures != asked || self->abandoned)
                                                       return;
                                                   self->timer = 0;
                                                   self->abandon(kCaptureTimedOut);
                                               });
        shown->capture(source, [self = shared_from_this(),
                                asked](Result<std::shared_ptr<const PagePicture>> taken) {
            // A capture given up on is not waited for any more.
            if (self->captures != asked || self->abandoned) return;
            self->platform.mainQueue().cancel(self->timer);
            self->timer = 0;
            if (!taken.ok()) {
                // A failed capture does not stop the run: later draws are still captured, but only
                // the first error is kept.
                if (!self->failure) self->failure = taken.error();
            } else if (!self->failure) {
                self->plan.pages[self->page].draws[self->draw].picture = std::move(taken).value();
            }
            ++self->draw;
            self->captureNext();
        });
    }

    // Ends the run with `reason` without waiting for what is still to capture; what was written
    // goes with the writer.
    void abandon(const std::string& reason) {
        abandoned = true;
        if (!failure) failure = reason;
        // Emptying the plan and resetting page to 0 makes write() see every page as done. It then
        // ends with the failure as soon as no page is being written.
        plan.pages.clear();
        unwritten.clear();
        page = 0;
        write();
    }

    void pageCaptured() {
        if (failure) {
            // After a failure, pages waiting to be written are dropped as well, because the
            // document is thrown away.
            unwritten.clear();
        } else {
            unwritten.push_back(std::move(plan.pages[page]));
        }
        plan.pages[page] = {};
        ++page;
        draw = 0;
        write();
    }

    // Hands the next captured page to the writer, or the end of the document once all are
    // captured and written.
    void write() {
        // One task at a time: the task that ends calls write() again through the main queue.
        if (writing) return;
        auto& mainQueue = platform.mainQueue();
        if (!unwritten.empty()) {
            writing = true;
            auto next = std::make_shared<PdfPagePlan>(std::move(unwritten.front()));
            unwritten.pop_front();
            platform.backgroundQueue().async([self = shared_from_this(), next, &mainQueue] {
                self->writer->addPage(*next);
                // The page's pictures go here, off the main thread.
                next->draws.clear();
                mainQueue.post([self] {
                    self->writing = false;
                    self->write();
                });
            });
            return;
        }
        // done is moved out once, so the end is reported a single time even if write() runs again.
        if (page < plan.pages.size() || !done) return;
        auto finished = std::move(done);
        if (failure) {
            // No task uses the writer now; what it wrote goes.
            writer.reset();
            finished(Result<std::string>::failure(*failure));
            return;
        }
        writing = true;
        // Finishing also runs in the background; writing stays true, so no other task starts on
        // the writer.
        platform.backgroundQueue().async([writer = writer, form = form, &mainQueue,
                                          finished = std::move(finished)]() mutable {
            auto made = std::make_shared<Result<std::string>>(writer->finish());
            if (made->ok() && form == ComposedForm::base64) {
                *made = Result<std::string>::success(base64::encode(made->value()));
            }
            mainQueue.post([made, finished = std::move(finished)] { finished(std::move(*made)); });
        });
    }
};

}  // namespace

double captureTimeLimit(Rect area) {
    // 20 seconds plus 5 per million square pixels: a 1000 × 2000 area gets 20 + 10 = 30 seconds.
    return kCaptureSeconds + area.width * area.height / 1e6 * kCaptureSecondsPerMegapixel;
}

void composeCaptures(Platform& platform, std::shared_ptr<PdfEngine> pdf,
                     std::weak_ptr<const WebViewController> window, PdfPlan plan, ComposedForm form,
                     std::function<void(Result<std::string>)> done) {
    auto writer = pdf->write(plan);
    auto run = std::make_shared<CaptureRun>(platform, std::move(writer), std::move(window),
                                            std::move(plan), form, std::move(done));
    // The run stays alive through the shared pointers that its timer, capture and writer callbacks
    // hold.
    run->captureNext();
}

SlidesRequest readSlidesRequest(const Json& body) {
    SlidesRequest request;
    if (!body.is_object()) return request;
    request.rects = readRects(body);
    const auto size = body.find("size");
    if (size != body.end() && size->is_object()) {
        // Each side is at least 1; a size that is not an object keeps the request's default size.
        request.size = {std::max(numberOr(*size, "w", request.size.width), kMinimumSide),
                        std::max(numberOr(*size, "h", request.size.height), kMinimumSide)};
    }
    if (auto title = stringMember(body, "title")) request.title = std::move(*title);
    return request;
}

PdfPlan slidesPlan(const SlidesRequest& request, const std::shared_ptr<const PagePicture>& picture,
                   const std::string& creator) {
    PdfPlan plan;
    plan.title = request.title;
    plan.creator = creator;
    const Rect wholePage{0, 0, request.size.width, request.size.height};
    for (const auto& rect : request.rects) {
        // Each rect's area of the page is drawn into the whole of its own page of request.size.
        // The picture is null here and is filled in by the captures.
        plan.pages.push_back(PdfPagePlan{request.size, {PictureDraw{picture, rect, wholePage}}});
    }
    return plan;
}

std::string pdfCreator(const std::string& programName) {
    return programName.empty() ? kCreatorWithoutName : programName;
}

SlidesPdf::SlidesPdf(Platform& platform, std::shared_ptr<PdfEngine> pdf, std::string programName)
    : platform_(platform), pdf_(std::move(pdf)), creator_(pdfCreator(programName)) {}

SlidesPdf::~SlidesPdf() = default;

void SlidesPdf::install(PageServices& services) {
    services.slidesPdf = [this](BridgeCall call) { make(std::move(call)); };
}

void SlidesPdf::make(BridgeCall call) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    auto request = readSlidesRequest(call.body);
    auto reply = std::make_shared<Reply>(std::move(call.reply));
    auto* view = call.controller.webView();
    // Checked first, so a request without slides gets kNoSlidesError even when there is no page
    // view.
    if (request.rects.empty()) {
        reply->error(kNoSlidesError);
        return;
    }
    if (!view) {
        reply->error(kFailedError);
        return;
    }
    // The answer is given only while the token alive_ has not expired, so a result that arrives
    // after this SlidesPdf is destroyed is dropped.
    std::weak_ptr<const bool> alive = alive_;
    // The pictures come one slide at a time.
    composeCaptures(platform_, pdf_, call.controller.weak_from_this(),
                    slidesPlan(request, nullptr, creator_), ComposedForm::base64,
                    [alive, reply](Result<std::string> made) {
                        if (alive.expired()) return;
                        // Every failure of the run, whether view gone, timeout or capture error,
                        // reaches the page as kFailedError.
                        if (!made.ok()) {
                            reply->error(kFailedError);
                            return;
                        }
                        reply->value(made.value());
                    });
}

}  // namespace vx
