/*
 * Routes the bridge ops that other parts answer. Each function takes the call by value and reads
 * from its body only what picks the target or must be checked. It then moves the whole call, reply
 * included, to this window's documents store or to the context's page services, which answer it.
 * servePrintPdf is the only function here that answers by itself, and only when the PDF bytes are
 * missing or cannot be decoded.
 */
#include "webhost/ServiceOps.h"

#include "content/DocStore.h"
#include "core/Base64.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

constexpr const char* kNoPdfError = "No PDF to print";
constexpr const char* kDefaultPdfTitle = "PDF";
constexpr const char* kDefaultPrintTitle = "Document";
constexpr std::string_view kDownloadActSuffix = "Download";

// The page services live in the app context, which is reached through the calling window's
// controller.
PageServices& servicesOf(const BridgeCall& call) {
    return call.controller.context().pageServices;
}

// Returns a copy of body[key] only when that member is a JSON object; a missing member and a
// member of any other type both give none.
std::optional<Json> objectMember(const Json& body, std::string_view key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_object()) return std::nullopt;
    return *found;
}

}  // namespace

// The body and the sending app go to the store, which answers through the reply.
void serveDb(BridgeCall call) {
    call.controller.store()->handle(std::move(call.body), call.senderApp, std::move(call.reply));
}

void serveShare(BridgeCall call) {
    servicesOf(call).share(std::move(call));
}

void serveSave(BridgeCall call) {
    servicesOf(call).save(std::move(call));
}

void serveSlidesPdf(BridgeCall call) {
    servicesOf(call).slidesPdf(std::move(call));
}

void servePrintPdf(BridgeCall call) {
    const auto b64 = stringMember(call.body, "b64");
    // A missing "b64" and text that fails strict decoding both end in the same error, before any
    // service is called.
    auto pdf = b64 ? base64::decodeStrict(*b64) : std::nullopt;
    if (!pdf) {
        call.reply.error(kNoPdfError);
        return;
    }
    auto title = stringMember(call.body, "title").value_or(kDefaultPdfTitle);
    servicesOf(call).printPdf(std::move(*pdf), std::move(title), std::move(call));
}

void servePrint(BridgeCall call) {
    auto title = stringMember(call.body, "title");
    if (!title)
        title = call.senderApp ? std::string(vx::title(*call.senderApp)) : kDefaultPrintTitle;
    auto& services = servicesOf(call);
    // A layout object wins, and margins and size are then not read; a "layout" that is not an
    // object counts as absent and falls through to printPage.
    if (auto layout = objectMember(call.body, "layout")) {
        services.printLayout(std::move(*title), std::move(*layout), std::move(call));
        return;
    }
    auto margins = objectMember(call.body, "margins");
    auto size = objectMember(call.body, "size");
    services.printPage(std::move(*title), std::move(margins), std::move(size), std::move(call));
}

void serveOrb(BridgeCall call) {
    servicesOf(call).orb(std::move(call));
}

void serveVideo(BridgeCall call) {
    servicesOf(call).video(std::move(call));
}

void serveFiles(BridgeCall call) {
    auto act = stringMember(call.body, "act");
    auto& services = servicesOf(call);
    // The suffix test is case-sensitive: "fileDownload" goes to the downloads, while
    // "filedownload" and a call with no text "act" go to the app files.
    if (act && act->ends_with(kDownloadActSuffix)) {
        services.downloads(std::move(*act), std::move(call));
        return;
    }
    services.files(std::move(call));
}

void serveWebBlocks(BridgeCall call) {
    servicesOf(call).webBlocks(std::move(call));
}

void serveAudience(BridgeCall call) {
    servicesOf(call).audience(std::move(call));
}

}  // namespace vx
