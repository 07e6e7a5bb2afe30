/*
 * Serves the bridge ops that link a page's document to its window: recording and titling it,
 * bringing forward another window that shows a document, and opening a new window. Windows are
 * matched by the key docKey builds from an app and an id. The app is the body's "app" when it
 * names one, else the caller's.
 */
#include "webhost/DocumentWindowOps.h"

#include "Version.h"
#include "core/PercentEncoding.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

constexpr const char* kUntitledWindowTitle = kProgramName;

// The body's "app" when it names an app, else the sender's.
std::optional<OfficeApp> namedOrSenderApp(const BridgeCall& call) {
    // An "app" value that names no app falls back to the sender's app instead of failing the call.
    if (auto raw = stringMember(call.body, "app")) {
        if (auto app = officeAppFromRawValue(*raw)) return app;
    }
    return call.senderApp;
}

std::optional<std::string> nonEmptyString(const Json& body, std::string_view key) {
    auto text = stringMember(body, key);
    // Empty text counts as absent, so no key or path is ever built from an empty id.
    if (!text || text->empty()) return std::nullopt;
    return text;
}

bool canOpenWindows(const AppContext& context) {
    return context.windows && context.windows->supportsMultipleWindows();
}

std::string windowPath(const BridgeCall& call, std::optional<OfficeApp> app,
                       const std::optional<std::string>& id) {
    if (!app) return WebViewController::kStartPage;
    // A true "new" adds "?new=1" to the app's page.
    if (!id) return appPagePath(*app) + (boolMember(call.body, "new") ? "?new=1" : "");
    std::string path = WebViewController::editorPath(*app, *id);
    if (auto find = nonEmptyString(call.body, "find")) {
        path += "&find=" + percentEncodeAlphanumerics(*find).value_or("");
    }
    return path;
}

}  // namespace

void serveDocOpen(BridgeCall call) {
    auto id = nonEmptyString(call.body, "id");
    const auto app = id ? call.senderApp : std::nullopt;
    auto name = stringMember(call.body, "name");
    call.host.setOpenDocument(std::move(id), app, name);
    // The scene may be gone once its window has closed; the document is still recorded and "ok" is
    // still sent.
    if (auto scene = call.host.scene()) {
        scene->setTitle(name && !name->empty() ? *name : kUntitledWindowTitle);
        scene->setUserActivity(call.host.restorationActivity());
    }
    call.reply.value("ok");
}

void serveFocusDoc(BridgeCall call) {
    const auto id = stringMember(call.body, "id");
    if (!id) {
        call.reply.value("no");
        return;
    }
    auto& context = call.host.context();
    const auto key = WebViewController::docKey(namedOrSenderApp(call), *id);
    const auto shown = WebViewController::controller(context, key);
    // The caller's own window never counts, and a window needs both a scene and a window manager
    // to be activated.
    if (!shown || shown.get() == &call.host || !shown->scene() || !context.windows) {
        call.reply.value("no");
        return;
    }
    context.windows->activate(shown->scene());
    call.reply.value("focused");
}

void serveOpenWindow(BridgeCall call) {
    auto& context = call.host.context();
    if (!canOpenWindows(context)) {
        call.reply.value("unsupported");
        return;
    }
    const auto app = namedOrSenderApp(call);
    const auto id = nonEmptyString(call.body, "id");
    const auto path = windowPath(call, app, id);
    // Without an id the new window gets no document key.
    const auto key = id ? std::optional(WebViewController::docKey(app, *id)) : std::nullopt;
    WebViewController::openWindow(context, path, key, call.host.scene());
    call.reply.value("ok");
}

}  // namespace vx
