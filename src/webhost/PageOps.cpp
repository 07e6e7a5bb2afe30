/*
 * Serves the ops the bridge answers from the window's controller and the application context:
 * capabilities, version, page look, links, updates, open documents and their windows, and files
 * waiting for an app. Each server reads its fields from the call's body, acts through the
 * controller or the context, and answers through the call's reply. Most answer at once; the end of
 * a file drag and the update check hand the reply on to answer later.
 */
#include "webhost/PageOps.h"

#include "Version.h"
#include "core/PercentEncoding.h"
#include "core/ScriptCall.h"
#include "core/Url.h"
#include "webhost/AppContext.h"
#include "webhost/DownloadPage.h"
#include "webhost/IncomingFiles.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

constexpr const char* kUntitledWindowTitle = kProgramName;

// What the native side offers the pages beyond the bridge's own ops.
Json nativeCaps() {
    return Json{{"orb", true}, {"video", true}, {"browser", true}};
}

bool canOpenWindows(const AppContext& context) {
    // A missing windows service counts as a single window, just like one that does not support
    // several.
    return context.windows && context.windows->supportsMultipleWindows();
}

// The scheme as the page wrote it: pages must name it in lower case to be served.
std::string_view writtenScheme(std::string_view url) {
    return url.substr(0, url.find(':'));
}

// The body's "app" when it names an app, else the sender's.
std::optional<OfficeApp> namedOrSenderApp(const BridgeCall& call) {
    // An "app" that is missing, is not text or names no app falls back to the sender's app.
    if (auto raw = stringMember(call.body, "app")) {
        if (auto app = officeAppFromRawValue(*raw)) return app;
    }
    return call.senderApp;
}

std::optional<std::string> nonEmptyString(const Json& body, std::string_view key) {
    auto text = stringMember(body, key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::string windowPath(const BridgeCall& call, std::optional<OfficeApp> app,
                       const std::optional<std::string>& id) {
    // With no app the window opens the start page. With an app but no id it opens the app's page,
    // adding "?new=1" when "new" is true. With both it opens the editor path for the document.
    if (!app) return WebViewController::kStartPage;
    if (!id) return appPagePath(*app) + (boolMember(call.body, "new") ? "?new=1" : "");
    std::string path = WebViewController::editorPath(*app, *id);
    if (auto find = nonEmptyString(call.body, "find")) {
        // When encoding fails, the parameter is still added, with an empty value.
        path += "&find=" + percentEncodeAlphanumerics(*find).value_or("");
    }
    return path;
}

}  // namespace

void serveCaps(BridgeCall call) {
    Json caps{{"multiWindow", canOpenWindows(call.controller.context())}};
    caps.update(nativeCaps());
    call.reply.value(std::move(caps));
}

void serveVersion(BridgeCall call) {
    call.reply.value(kVersion);
}

void serveStatusBar(BridgeCall call) {
    const auto style = stringMember(call.body, "style") == "dark" ? StatusBarStyle::darkContent
                                                                  : StatusBarStyle::lightContent;
    // The desktop draws no status bar: the style is kept for the controller's state alone.
    call.controller.setStatusStyle(style);
    call.reply.value("ok");
}

void serveImmersive(BridgeCall call) {
    const bool on = boolMember(call.body, "on", false);
    call.controller.setImmersive(on);
    call.controller.runScript(scriptCall("vxOrb.setHidden", {on}));
    call.reply.value("ok");
}

void serveOpenUrl(BridgeCall call) {
    const auto url = stringMember(call.body, "url");
    // The URL must parse, but the scheme is compared as written, so only lower-case schemes act.
    // Every other case, including an unparseable or missing URL, is still answered "ok".
    if (url && Url::parse(*url)) {
        const auto scheme = writtenScheme(*url);
        if (scheme == "http" || scheme == "https") {
            call.controller.openBrowser(*url, std::nullopt, true);
        } else if (scheme == "mailto") {
            call.controller.context().platform.openURI(*url);
        }
    }
    call.reply.value("ok");
}

void serveFileDrag(BridgeCall call) {
    const std::string token = stringMember(call.body, "token").value_or("");
    // A missing or non-true "ended" begins the drag and answers at once. The end hands the reply
    // to the controller, which answers later. A missing token is the empty text in both cases.
    if (!boolMember(call.body, "ended")) {
        call.controller.beginFileDrag(token);
        return call.reply.value("ok");
    }
    call.controller.endFileDrag(token, std::move(call.reply));
}

void serveUpdate(BridgeCall call) {
    auto& context = call.controller.context();
    const auto page = DownloadPage::address(context.settings);
    // Any act other than "install", a missing one included, hands the whole call, reply and all,
    // to the update service along with the download page's address.
    if (stringMember(call.body, "act") != "install") {
        context.pageServices.checkForUpdate(page, std::move(call));
        return;
    }
    const auto url = stringMember(call.body, "url");
    // The link opens only when the download page contains it; the answer is {"ok": true} either
    // way.
    if (url && DownloadPage::contains(page, *url)) context.platform.openURI(*url);
    call.reply.value(Json{{"ok", true}});
}

void serveDocOpen(BridgeCall call) {
    auto id = nonEmptyString(call.body, "id");
    // The app is recorded only with a document id, so an empty or missing id records neither.
    const auto app = id ? call.senderApp : std::nullopt;
    auto name = stringMember(call.body, "name");
    call.controller.setOpenDocument(std::move(id), app, name);
    if (auto scene = call.controller.scene()) {
        // An empty or missing name titles the window with the program's name.
        scene->setTitle(name && !name->empty() ? *name : kUntitledWindowTitle);
        scene->setUserActivity(call.controller.restorationActivity());
    }
    call.reply.value("ok");
}

void serveFocusDoc(BridgeCall call) {
    const auto id = stringMember(call.body, "id");
    if (!id) {
        call.reply.value("no");
        return;
    }
    auto& context = call.controller.context();
    const auto key = WebViewController::docKey(namedOrSenderApp(call), *id);
    const auto shown = WebViewController::controller(context, key);
    // Answers "no" when no controller shows the document, when that controller is this one, when
    // it has no scene, or when there is no windows service to activate it.
    if (!shown || shown.get() == &call.controller || !shown->scene() || !context.windows) {
        call.reply.value("no");
        return;
    }
    context.windows->activate(shown->scene());
    call.reply.value("focused");
}

void serveOpenWindow(BridgeCall call) {
    auto& context = call.controller.context();
    if (!canOpenWindows(context)) {
        call.reply.value("unsupported");
        return;
    }
    const auto app = namedOrSenderApp(call);
    const auto id = nonEmptyString(call.body, "id");
    const auto path = windowPath(call, app, id);
    // Only a window on a document gets a key; windows on start pages open without one. This
    // window's scene goes along with the request.
    const auto key = id ? std::optional(WebViewController::docKey(app, *id)) : std::nullopt;
    WebViewController::openWindow(context, path, key, call.controller.scene());
    call.reply.value("ok");
}

void servePendingFiles(BridgeCall call) {
    const auto& pending = call.controller.context().pendingIncoming;
    call.reply.value(compactJson(Json(pendingFiles(pending, call.senderApp))));
}

void serveClearPending(BridgeCall call) {
    auto& pending = call.controller.context().pendingIncoming;
    if (call.senderApp) {
        removePending(pending, *call.senderApp);
    } else {
        pending.clear();
    }
    // Answers the count left, so clearing one app's records can leave other apps' records behind.
    call.reply.value(pending.size());
}

void serveNextPending(BridgeCall call) {
    auto& pending = call.controller.context().pendingIncoming;
    // The first record names the next app. When that is another app, this window loads its page
    // and the list stays for it. When the first record has no app or is the sender's, every record
    // is dropped, other apps' records included.
    const auto nextApp = pending.empty() ? std::nullopt : appOfPendingItem(pending.front());
    if (nextApp && nextApp != call.senderApp) {
        call.controller.load(appPagePath(*nextApp));
    } else {
        pending.clear();
    }
    call.reply.value("ok");
}

void servePickFile(BridgeCall call) {
    // The answer does not wait for the user's choice in the picker.
    call.controller.presentOpenPicker();
    call.reply.value("ok");
}

}  // namespace vx
