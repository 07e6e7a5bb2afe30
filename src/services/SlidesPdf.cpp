#include "services/SlidesPdf.h"

#include <algorithm>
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

}  // namespace

void composeOffMain(Platform& platform, std::shared_ptr<PdfEngine> pdf, PdfPlan plan,
                    ComposedForm form, std::function<void(Result<std::string>)> done) {
    auto& mainQueue = platform.mainQueue();
    platform.backgroundQueue().async([&mainQueue, pdf = std::move(pdf), plan = std::move(plan),
                                      form, done = std::move(done)]() mutable {
        auto composed = std::make_shared<Result<std::string>>(pdf->compose(plan));
        if (composed->ok() && form == ComposedForm::base64) {
            *composed = Result<std::string>::success(base64::encode(composed->value()));
        }
        // The pictures go here, off the main thread.
        plan.pages.clear();
        mainQueue.post([composed, done = std::move(done)] { done(std::move(*composed)); });
    });
}

SlidesRequest readSlidesRequest(const Json& body) {
    SlidesRequest request;
    if (!body.is_object()) return request;
    request.rects = readRects(body);
    const auto size = body.find("size");
    if (size != body.end() && size->is_object()) {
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
    if (request.rects.empty()) {
        reply->error(kNoSlidesError);
        return;
    }
    if (!view) {
        reply->error(kFailedError);
        return;
    }
    std::weak_ptr<const bool> alive = alive_;
    view->snapshotDocument([this, alive, request = std::move(request),
                            reply](Result<std::shared_ptr<const PagePicture>> picture) {
        if (alive.expired()) return;
        if (!picture.ok()) {
            reply->error(kFailedError);
            return;
        }
        auto plan = slidesPlan(request, picture.value(), creator_);
        composeOffMain(platform_, pdf_, std::move(plan), ComposedForm::base64,
                       [alive, reply](Result<std::string> made) {
                           if (alive.expired()) return;
                           if (!made.ok()) {
                               reply->error(kFailedError);
                               return;
                           }
                           reply->value(made.value());
                       });
    });
}

}  // namespace vx
