#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/Json.h"
#include "webhost/BridgeCall.h"

namespace vx {

// The services the page bridge hands ops to once it has read what it reads itself. Each entry
// starts as a stand-in that answers "Unknown call: " and the op; a service, once built, replaces
// its entry in the application context. Every handler answers through the call's reply, at once
// or later on the main thread.
struct PageServices {
    using Handler = std::function<void(BridgeCall call)>;

    PageServices();

    // Export: "share" and "save" of a file the page sends ("b64", "name").
    Handler share;
    Handler save;
    // "pdf": slides drawn into a PDF file ("rects", "size", "title").
    Handler slidesPdf;
    // Printing: PDF bytes already decoded; a laid-out page; or the page itself.
    std::function<void(std::string pdf, std::string title, BridgeCall call)> printPdf;
    std::function<void(std::string title, Json layout, BridgeCall call)> printLayout;
    std::function<void(std::string title, std::optional<Json> margins, std::optional<Json> size,
                       BridgeCall call)>
        printPage;
    Handler orb;
    Handler video;
    // "files": the acts that end with "Download" go to `downloads`, every other one to `files`.
    Handler files;
    std::function<void(std::string act, BridgeCall call)> downloads;
    // "web": web blocks laid over the page.
    Handler webBlocks;
    // "audience": the presenter screen.
    Handler audience;
    // "update" other than "install", with the download page's address.
    std::function<void(std::string downloadPage, BridgeCall call)> checkForUpdate;
};

// The stand-ins' answer: "Unknown call: " followed by the op.
void answerUnknownCall(BridgeCall call);

}  // namespace vx
