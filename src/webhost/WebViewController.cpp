/*
 * Runs one ordinary window's page. create makes and registers the shared controller, loadView
 * builds the web view around this window's scheme server and documents store, and viewDidLoad
 * seeds samples and then loads the start path. Bridge messages go through handleMessage to
 * PageBridge, while browser, panel and window requests go to services in the AppContext. Leaving
 * an open document first asks the page to save and waits a short delay. Static helpers find the
 * controller that shows a document by its key and open or focus windows for it.
 */
#include "webhost/WebViewController.h"

#include <utility>

#include "content/DocStore.h"
#include "content/LocalScheme.h"
#include "core/Json.h"
#include "core/PageScripts.h"
#include "core/PercentEncoding.h"
#include "core/ScriptCall.h"
#include "core/ThreadCheck.h"
#include "shared/PageFullscreenScript.h"
#include "webhost/AppContext.h"
#include "webhost/PageBridge.h"
#include "webhost/WeakHandler.h"

namespace vx {

namespace {

// A missing path, or one that isAppPath refuses, falls back to kStartPage, so startPath_ always
// passes isAppPath.
std::string checkedStartPath(const std::optional<std::string>& path) {
    if (path && WebViewController::isAppPath(*path)) return *path;
    return WebViewController::kStartPage;
}

}  // namespace

std::shared_ptr<WebViewController> WebViewController::create(AppContext& context,
                                                             std::optional<std::string> startPath) {
    VX_MAIN_THREAD_ONLY(context.platform.mainQueue());
    // The private Token leaves create as the only way in, so every controller is shared-owned.
    // weak_from_this then works in loadView and in the delayed tasks, and registering lets
    // controller() find the new controller.
    auto controller =
        std::make_shared<WebViewController>(Token{}, context, checkedStartPath(startPath));
    context.controllers.add(controller);
    return controller;
}

WebViewController::WebViewController(Token, AppContext& context, std::string startPath)
    : context_(context),
      startPath_(std::move(startPath)),
      scheme_(std::make_shared<LocalScheme>(
          context.platform.mainQueue(), context.platform.backgroundQueue(), context.paths.www,
          context.incomingDir(), context.videos, context.downloads, context.deck)),
      store_(std::make_shared<DocStore>(context.platform.mainQueue(), context.settings,
                                        context.paths.dataRoot, context.paths.www,
                                        context.platform.clock(), context.outstandingWork)),
      desktopHandoff_(context.platform) {}

WebViewController::~WebViewController() {
    // A save chooser still open goes with its window, as a cancel.
    if (pickerReply_.pending()) pickerReply_.value(kSaveCancelledAnswer);
    // Takes away a save chooser that is still shown, then tells the panels this controller is
    // closing.
    if (dismissExportPicker_) dismissExportPicker_();
    context_.panels->controllerClosed(*this);
    // The page goes first, so that what its store still owes it is dropped, not answered into a
    // page on its way out.
    webView_.reset();
}

void WebViewController::loadView() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // A second call keeps the existing view, so the scheme, handler and scripts are set up only
    // once.
    if (webView_) return;

    WebViewConfiguration configuration;
    // The scheme server gets this window's store before it is handed to the view.
    scheme_->setStore(store_);
    configuration.schemeHandler = scheme_;
    configuration.messageHandlers.push_back(
        NamedMessageHandler{kBridgeName, {}, WeakHandler(weak_from_this())});
    configuration.userScripts = {
        // Menu editing commands reach the page through window.vxKey, once per key press.
        UserScript{composePageScript(page_scripts::kKeyBridge),
                   InjectionTime::documentStart,
                   InjectedFrames::all,
                   {}},
        // Adds the Orb script to the suite's own pages.
        UserScript{composePageScript(page_scripts::kOrbLoader),
                   InjectionTime::documentEnd,
                   InjectedFrames::topOnly,
                   {}},
        // No "vxFullscreen" handler here: the script's messages reach nothing, by design.
        UserScript{pageFullscreenScript(), InjectionTime::documentStart, InjectedFrames::all, {}},
    };
    // This script is appended only when the context provides a media mapping.
    if (auto mapping = context_.mediaMappingUserScript()) {
        configuration.userScripts.push_back(std::move(*mapping));
    }
    // The view keeps this controller as its delegate for navigation and page panels; the
    // destructor drops the view before the other members go.
    configuration.delegate = this;
    configuration.inlineMediaPlayback = true;
    configuration.scriptsCanOpenWindows = false;
    configuration.inspectable = true;

    webView_ = context_.platform.makeWebView(std::move(configuration));
}

void WebViewController::viewDidLoad() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Seeding comes before the first load, so the page is loaded only after seedSamplesIfNeeded
    // returns.
    store_->seedSamplesIfNeeded();
    loadPage(startPath_);
}

void WebViewController::setOpenDocument(std::optional<std::string> id, std::optional<OfficeApp> app,
                                        std::optional<std::string> name) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    docId_ = std::move(id);
    docApp_ = app;
    docName_ = std::move(name);
}

std::optional<OfficeApp> WebViewController::currentApp() const {
    // Gives none without a view or with an empty URL; otherwise the result is whatever
    // officeAppFromURL makes of the URL.
    if (!webView_) return std::nullopt;
    auto url = webView_->url();
    if (url.empty()) return std::nullopt;
    return officeAppFromURL(url);
}

void WebViewController::load(const std::string& path) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Paths that fail isAppPath are dropped without an answer.
    if (!isAppPath(path)) return;
    if (!docId_) {
        loadPage(path);
        return;
    }
    // With a document open, the page first gets kKeepSafeScript and the load follows 0.35 seconds
    // later; the weak pointer drops the load if the window has closed meanwhile.
    runScript(kKeepSafeScript);
    context_.platform.mainQueue().postAfter(kKeepSafeDelaySeconds,
                                            [weakSelf = weak_from_this(), path] {
                                                if (auto self = weakSelf.lock())
                                                    self->loadPage(path);
                                            });
}

void WebViewController::loadPage(const std::string& path) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (webView_) webView_->load(appURL(path), kLoadTimeoutSeconds);
}

void WebViewController::runScript(const std::string& script) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (webView_) webView_->evaluate(script);
}

void WebViewController::newDocument(OfficeApp kind) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // When the same app is shown, the page makes the new document itself through vxCommand("new").
    if (currentApp() == kind) {
        runScript(scriptCall(kCommandFunction, {"new"}));
        return;
    }
    auto path = appPagePath(kind) + "?new=1";
    // A separate window is requested only when a document is open here and the window service
    // supports several; with no doc key, openWindow always asks for a new scene.
    if (docId_ && context_.windows && context_.windows->supportsMultipleWindows()) {
        openWindow(context_, path, std::nullopt, scene_);
        return;
    }
    load(path);
}

void WebViewController::sendKey(char key, bool shift) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // For example, sendKey('z', true) calls vxKey with the text "z" and true.
    runScript(scriptCall("vxKey", {std::string(1, key), shift}));
}

UserActivity WebViewController::restorationActivity() const {
    // The order is the open document's editor path, then the shown app's page, then the start
    // page; a docId without a docApp skips the first.
    if (docId_ && docApp_) return UserActivity::window(editorPath(*docApp_, *docId_));
    if (auto app = currentApp()) return UserActivity::window(appPagePath(*app));
    return UserActivity::window(kStartPage);
}

void WebViewController::handleMessage(ScriptMessage message, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    PageBridge::dispatch(*this, std::move(message), std::move(reply));
}

void WebViewController::openBrowser(const std::string& url, const std::optional<std::string>& query,
                                    bool newTab, bool skipHandOver) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    context_.browser->openBrowser(*this, url, query, newTab, skipHandOver);
}

void WebViewController::handlePanel(const Json& request) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    context_.panels->handlePanel(*this, request);
}

void WebViewController::showAssistant(const Json& request) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    context_.panels->showAssistant(*this, request);
}

void WebViewController::raisePanels() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    context_.panels->raisePanels(*this);
}

void WebViewController::endFileDrag(const std::string& token, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Goes with the last hold: after the panels' pages took a script sent after their drops.
    auto delivered = std::shared_ptr<void>(
        nullptr, [weak = weak_from_this(), token, queue = &context_.platform.mainQueue(),
                  reply = std::make_shared<Reply>(std::move(reply))](void*) {
            // Posting runs the end as a main-queue task instead of inside the release. The reply
            // gets "ok" even when the controller is gone, but only a live controller ends its
            // drag.
            queue->post([weak, token, reply] {
                if (auto self = weak.lock()) self->fileDrag_.end(token);
                reply->value("ok");
            });
        });
    context_.panels->holdUntilDropsDelivered(*this, std::move(delivered));
}

void WebViewController::callWindowFunction(std::string_view name, const Json& argument) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    const auto script = scriptCall(name, {argument});
    auto& browser = *context_.browser;
    // While the browser is shown, the call goes to its current tab in kOrbWorld, and goes nowhere
    // when there is no tab.
    if (!browser.isShown(*this)) {
        runScript(script);
        return;
    }
    if (auto* tab = browser.currentTabWebView(*this)) {
        tab->evaluate(script, BrowserOpener::kOrbWorld);
    }
}

void WebViewController::sendVoiceEvent(const Json& event) {
    runScript(scriptCall(kVoiceEventFunction, {event}));
}

Window* WebViewController::currentWindow() const {
    auto scene = scene_.lock();
    return scene ? &scene->window() : nullptr;
}

std::shared_ptr<WebViewController> WebViewController::controller(const AppContext& context,
                                                                 const std::string& docKey) {
    VX_MAIN_THREAD_ONLY(context.platform.mainQueue());
    // Walks a snapshot of the registry and skips controllers without a document. A match whose
    // scene is gone is passed over, so the first match with a live scene wins.
    for (auto& candidate : context.controllers.snapshot()) {
        if (!candidate->docId_) continue;
        if (WebViewController::docKey(candidate->docApp_, *candidate->docId_) != docKey) continue;
        if (candidate->scene()) return candidate;
    }
    return nullptr;
}

void WebViewController::openWindow(AppContext& context, const std::string& path,
                                   const std::optional<std::string>& docKey,
                                   std::weak_ptr<WindowScene> from) {
    VX_MAIN_THREAD_ONLY(context.platform.mainQueue());
    // Without a window service nothing opens.
    if (!context.windows) return;
    if (docKey) {
        // An existing window that shows the document is activated instead of opening a second one.
        if (auto shown = controller(context, *docKey)) {
            context.windows->activate(shown->scene_);
            return;
        }
    }
    context.windows->requestScene(UserActivity::window(path), std::move(from));
}

bool WebViewController::isAppPath(std::string_view path) {
    // These are prefix tests only: "index.html?x=1" passes, as does any app's page path or "<raw
    // value>/editor.html" followed by a query.
    if (path.starts_with(kStartPage)) return true;
    for (auto app : kAllOfficeApps) {
        if (path.starts_with(appPagePath(app)) ||
            path.starts_with(std::string(rawValue(app)) + "/editor.html")) {
            return true;
        }
    }
    return false;
}

std::string WebViewController::editorPath(OfficeApp app, const std::string& id) {
    auto escaped = percentEncodeAlphanumerics(id);
    // When percent encoding gives no value or empty text, the raw id is used.
    bool escapedToNothing = !escaped || escaped->empty();
    return std::string(rawValue(app)) + "/editor.html?id=" + (escapedToNothing ? id : *escaped);
}

std::string WebViewController::docKey(std::optional<OfficeApp> app, const std::string& id) {
    // An id "42" with no app gives ":42"; with an app, its raw value comes before the colon.
    return (app ? std::string(rawValue(*app)) : std::string()) + ":" + id;
}

}  // namespace vx
