/*
 * Routes a page's message to one server by its "op". The frame's origin is checked first, then the
 * op text. Next the sender's app is found, and inner frames get fixed answers for window-wide ops.
 * Last, the route table is searched in order. Each early exit replies with an error and returns
 * before any server sees the message.
 */
#include "webhost/PageBridge.h"

#include <algorithm>
#include <array>

#include "core/ThreadCheck.h"
#include "webhost/AppContext.h"
#include "webhost/PageOps.h"
#include "webhost/ServiceOps.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

// Searched in order by dispatch, so a second route with the same name would never be reached.
constexpr auto kRoutes = std::to_array<PageBridge::Route>({
    {"db", serveDb},
    {"share", serveShare},
    {"save", serveSave},
    {"pdf", serveSlidesPdf},
    {"printPdf", servePrintPdf},
    {"print", servePrint},
    {"statusBar", serveStatusBar},
    {"immersive", serveImmersive},
    {"openUrl", serveOpenUrl},
    {"pendingFiles", servePendingFiles},
    {"clearPending", serveClearPending},
    {"nextPending", serveNextPending},
    {"pickFile", servePickFile},
    {"caps", serveCaps},
    {"orb", serveOrb},
    {"video", serveVideo},
    {"files", serveFiles},
    {"web", serveWebBlocks},
    {"docOpen", serveDocOpen},
    {"focusDoc", serveFocusDoc},
    {"openWindow", serveOpenWindow},
    {"audience", serveAudience},
    {"update", serveUpdate},
    {"version", serveVersion},
    {"fileDrag", serveFileDrag},
});

// What an inner frame gets, without effect, for the ops that act on the whole window.
std::optional<Json> innerFrameAnswer(std::string_view op) {
    // These window-wide ops get a harmless answer from inner frames without reaching their
    // servers. Any other op from an inner frame falls through to the table like a main-frame call.
    if (op == "docOpen" || op == "statusBar" || op == "clearPending") return Json("ok");
    if (op == "pendingFiles") return Json("[]");
    return std::nullopt;
}

}  // namespace

std::span<const PageBridge::Route> PageBridge::routes() {
    return kRoutes;
}

void PageBridge::dispatch(WebViewController& controller, ScriptMessage message, Reply reply) {
    VX_MAIN_THREAD_ONLY(controller.context().platform.mainQueue());
    // Frames of other origins (sites in inner frames, sandboxed "null" frames) get nothing.
    if (message.frame.origin != kSuiteOrigin) {
        reply.error(kNotAllowedError);
        return;
    }
    // A body that is not an object, or has no text "op", is a bad message.
    auto op = message.body.is_object() ? stringMember(message.body, "op") : std::nullopt;
    if (!op) {
        reply.error(WebViewController::kBadMessageError);
        return;
    }
    // The sending frame's own URL names the app. When it names none, the window's current app
    // stands in, which may also be none.
    auto senderApp = officeAppFromURL(message.frame.url);
    if (!senderApp) senderApp = controller.currentApp();

    if (!message.frame.isMainFrame) {
        if (auto answer = innerFrameAnswer(*op)) {
            reply.value(std::move(*answer));
            return;
        }
    }
    const auto route = std::find_if(kRoutes.begin(), kRoutes.end(),
                                    [&](const Route& candidate) { return candidate.op == *op; });
    if (route == kRoutes.end()) {
        reply.error(WebViewController::kUnknownCallError + *op);
        return;
    }
    route->serve(BridgeCall{std::move(*op), std::move(message.body), std::move(reply), controller,
                            senderApp});
}

}  // namespace vx
