// The browser's side of its tabs' Orb: what every tab's page is built with, and the "orb" bridge
// that answers the Orb script of the tabs.
//
//   op        keys                       answer
//   caps                                 {orb, video, browser, web: true}
//   db        act (get, all, put),       the Library store's answer, as the Orb's app;
//             store (items, topics)      anything else "Not allowed"
//   fetch     url                        a data URL of the picture (BrowserViewControllerCapture)
//   browser   act                        the browser acts below
//   orb       act                        the Orb's acts: the suite's (OrbBridge.h), with those that
//                                        belong to the tab (listening, clipping) served here
//   else                                 "Unknown call"
//
// Every message gets exactly one answer; a malformed one gets "Bad message".
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>

#include "browser/BrowserTab.h"
#include "browser/BrowserViewController.h"
#include "content/DocStore.h"
#include "content/UserAgent.h"
#include "content/WebAddress.h"
#include "core/Files.h"
#include "core/ScriptCall.h"
#include "core/ThreadCheck.h"
#include "core/Url.h"
#include "core/Utf8.h"
#include "services/OrbBridge.h"
#include "services/PageSpeech.h"
#include "webhost/AppContext.h"
#include "webhost/BrowserOpener.h"
#include "webhost/WebViewController.h"
#include "workspace/PageFullscreen.h"

namespace vx {

namespace {

constexpr const char* kOk = "ok";
constexpr const char* kOrbHandlerName = "orb";

// The Orb script of the suite's pages, told that it runs in a web page; read once per process.
// Empty when the pages have none, or none in UTF-8: the tabs then have no Orb.
const std::string& orbScript(const std::filesystem::path& www) {
    static const std::string script = [&www] {
        auto text = readWholeFile(www / "js" / "orb.js");
        if (!text || !isValidUtf8(*text)) return std::string();
        return "window.__VX_ORB_WEB = true;\n" + *text;
    }();
    return script;
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        if (text == name) return true;
    }
    return false;
}

// A tab number as the page wrote it: whole numbers without a fraction, others as JSON has them.
std::string numberText(double n) {
    if (std::trunc(n) == n && std::fabs(n) < 1e15) {
        return std::to_string(static_cast<long long>(n));
    }
    return Json(n).dump();
}

}  // namespace

// --- The tabs' configuration ------------------------------------------------------------------

WebViewConfiguration BrowserViewController::tabConfiguration(
    const std::shared_ptr<BrowserTab>& tab) {
    WebViewConfiguration configuration;
    configuration.delegate = tab.get();
    configuration.scriptsCanOpenWindows = true;
    configuration.inspectable = true;
    configuration.applicationName = kUserAgentSuffix;

    // Messages do not name the web view that sent them: each tab's handlers know their tab.
    std::weak_ptr<BrowserTab> weakTab = tab;
    auto weak = weak_from_this();
    configuration.userScripts.push_back(PageFullscreen::script());
    configuration.messageHandlers.push_back(PageFullscreen::handler([weak, weakTab](bool on) {
        auto self = weak.lock();
        auto sender = weakTab.lock();
        if (self && sender) self->pageFullscreenChanged(&sender->webView(), on);
    }));
    if (speech_) {
        PageSpeech::install(configuration, speech_, weakTab, [weakTab]() -> WebView* {
            auto sender = weakTab.lock();
            return sender ? &sender->webView() : nullptr;
        });
    }
    // From the document's start, so that the Orb's listeners on the window come before any of
    // the page's: what the user types into the Orb must end there, unheard by the page.
    const auto& orb = orbScript(context_.paths.www);
    if (!orb.empty()) {
        configuration.userScripts.push_back(UserScript{
            orb, InjectionTime::documentStart, InjectedFrames::topOnly, BrowserOpener::kOrbWorld});
    }
    configuration.messageHandlers.push_back(
        NamedMessageHandler{kOrbHandlerName, BrowserOpener::kOrbWorld,
                            [weak, weakTab](ScriptMessage message, Reply reply) {
                                auto self = weak.lock();
                                auto sender = weakTab.lock();
                                if (!self || !sender) {
                                    reply.error(kBrowserClosedError);
                                    return;
                                }
                                self->handleOrbCall(*sender, message.body, std::move(reply));
                            }});
    return configuration;
}

// --- The dispatcher ---------------------------------------------------------------------------

void BrowserViewController::handleOrbCall(BrowserTab& tab, const Json& body, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    const auto op = body.is_object() ? stringMember(body, "op") : std::nullopt;
    if (!op) {
        reply.error(kBadMessageError);
        return;
    }
    const auto act = stringMember(body, "act").value_or("");
    if (*op == "caps") {
        reply.value(Json{{"orb", true}, {"video", true}, {"browser", true}, {"web", true}});
    } else if (*op == "db") {
        const auto store = stringMember(body, "store").value_or("");
        if (!isOneOf(act, {"get", "all", "put"}) || !isOneOf(store, {"items", "topics"})) {
            reply.error(kNotAllowedError);
            return;
        }
        auto host = host_.lock();
        if (!host || !host->store()) {
            reply.error(kWindowClosingError);
            return;
        }
        Json request = body;
        request["app"] = "orb";
        host->store()->handle(std::move(request), OfficeApp::orb, std::move(reply));
    } else if (*op == "fetch") {
        fetchPicture(stringMember(body, "url").value_or(""), std::move(reply));
    } else if (*op == "browser") {
        handleBrowserCall(act, body, std::move(reply));
    } else if (*op == "orb") {
        handleOrbAct(tab, act, body, std::move(reply));
    } else {
        reply.error(kUnknownCallError);
    }
}

void BrowserViewController::handleOrbAct(BrowserTab& tab, const std::string& act, const Json& body,
                                         Reply reply) {
    auto host = host_.lock();
    auto* orb = options_.orb;
    // Acts the suite's Orb serves for the host; these answer without a host as the window closes.
    const bool needsHost = isOneOf(
        act, {"go", "newFile", "fullscreen", "newWindow", "settings", "speak", "stopSpeaking"});
    // Acts the suite's Orb serves for the host that do nothing of their own without one.
    const bool quietWithoutHost =
        isOneOf(act, {"copy", "paste", "pasteClipboard", "assistant", "panel"});
    if (act == "listen" && orb) {
        // Each event goes to the Orb of the tab that asked, while it is open.
        orb->voice().listen(stringMember(body, "lang").value_or(""),
                            [weakTab = std::weak_ptr<BrowserTab>(tab.shared_from_this())](
                                const OrbVoice::Event& event) {
                                if (auto shown = weakTab.lock()) {
                                    deliverVoiceResult(Json(event), shown->webView());
                                }
                            });
        reply.value(kOk);
    } else if (act == "stopListening" && orb) {
        orb->voice().stop(false);
        reply.value(kOk);
    } else if (act == "browser") {
        open(stringMember(body, "url").value_or(""), stringMember(body, "query"),
             boolMember(body, "newTab"), /*skipHandOver=*/false);
        reply.value(kOk);
    } else if (act == "ai") {
        auto url = stringMember(body, "url");
        openOrFocus(url ? *url : OrbBridge::aiPage(context_));
        reply.value(kOk);
    } else if (act == "newDoc") {
        makeClippingDoc(body, std::move(reply));
    } else if (act == "openFile") {
        leave();
        if (!host) {
            reply.error(kWindowClosingError);
            return;
        }
        context_.platform.mainQueue().postAfter(
            kOpenPickerDelaySeconds, [weakHost = std::weak_ptr<WebViewController>(host)] {
                if (auto shown = weakHost.lock()) shown->presentOpenPicker();
            });
        reply.value(kOk);
    } else if ((needsHost || quietWithoutHost) && orb) {
        // The page comes back for these: the browser goes first.
        if (act == "go" || act == "newFile") leave();
        if (host) {
            orb->handleOrb(*host, body, std::move(reply));
        } else if (quietWithoutHost) {
            reply.value(kOk);
        } else {
            reply.error(kWindowClosingError);
        }
    } else {
        reply.error(OrbBridge::kUnknownActError);
    }
}

void BrowserViewController::deliverVoiceResult(const Json& event, WebView& page) {
    page.evaluate("window.vxOrbVoice && " + scriptCall("window.vxOrbVoice", {event}),
                  BrowserOpener::kOrbWorld);
}

// --- Browser acts -----------------------------------------------------------------------------

void BrowserViewController::handleBrowserCall(const std::string& act, const Json& body,
                                              Reply reply) {
    WebView* page = currentTabWebView();
    auto onPage = [page](void (WebView::*run)()) {
        if (page) (page->*run)();
    };
    if (act == "back") {
        onPage(&WebView::goBack);
    } else if (act == "forward") {
        onPage(&WebView::goForward);
    } else if (act == "reload") {
        onPage(&WebView::reload);
    } else if (act == "stop") {
        onPage(&WebView::stopLoading);
    } else if (act == "newTab") {
        const auto url = stringMember(body, "url").value_or("");
        if (url.empty()) {
            openTab(std::nullopt);
        } else if (auto address = urlFromInput(url, sites_.searchPage)) {
            openTab(*address);
        }
    } else if (act == "closeTab") {
        if (current_) closeTab(*current_);
    } else if (act == "nextTab" || act == "prevTab") {
        cycleTab(act == "nextTab" ? 1 : -1);
    } else if (act == "tab") {
        selectTabNumber(body, reply);
    } else if (act == "tabs") {
        Json tabs = Json::array();
        for (std::size_t i = 0; i < tabs_.size(); ++i) tabs.push_back(tabInfo(i, *tabs_[i]));
        reply.value(std::move(tabs));
    } else if (act == "zoomIn" || act == "zoomOut" || act == "zoomReset") {
        static constexpr std::array<std::pair<std::string_view, const char*>, 3> kZoomActs{
            {{"zoomIn", kZoomIn}, {"zoomOut", kZoomOut}, {"zoomReset", kZoomReset}}};
        for (const auto& [name, action] : kZoomActs) {
            if (page && name == act) page->setZoom(zoomAfter(action, page->zoom()));
        }
    } else if (act == "address") {
        focusAddress();
    } else if (act == "home") {
        if (page) page->loadHtml(newTabPage(sites_));
    } else if (act == "print") {
        printPage();
    } else if (act == "close") {
        leaveForHost(WebViewController::kStartPage);
    } else if (act == "hide") {
        leave();
    } else if (act == "toast") {
        toast(stringMember(body, "text").value_or(""));
    } else if (act == "download") {
        download(body, reply);
    } else if (act == "screenshot") {
        takeScreenshot(stringMember(body, "topic").value_or(""), std::move(reply));
    } else {
        reply.error(kUnknownBrowserCallError);
    }
    // Acts without an answer of their own.
    if (reply.pending()) reply.value(kOk);
}

void BrowserViewController::selectTabNumber(const Json& body, Reply& reply) {
    const auto found = body.find("n");
    const double n = found != body.end() && found->is_number() ? found->get<double>() : 1;
    const auto count = tabs_.size();
    std::optional<std::size_t> index;
    if (n == -1 && count > 0) {
        index = count - 1;
    } else if (std::trunc(n) == n && n >= 1 && n <= static_cast<double>(count)) {
        index = static_cast<std::size_t>(n) - 1;
    }
    if (!index) {
        reply.error(kNoTabError + numberText(n));
        return;
    }
    selectTab(*tabs_[*index]);
}

Json BrowserViewController::tabInfo(std::size_t index, const BrowserTab& tab) const {
    return Json{{"n", index + 1},
                {"title", tab.title()},
                {"url", tab.address()},
                {"current", current_.get() == &tab}};
}

void BrowserViewController::download(const Json& body, Reply& reply) {
    WebView* page = currentTabWebView();
    auto text = stringMember(body, "url");
    if (!text && page) text = page->url();
    auto url = text ? Url::parse(*text) : std::nullopt;
    if (!page || !url || (url->scheme != "http" && url->scheme != "https")) {
        reply.error(kNothingToDownloadError);
        return;
    }
    page->download(*text);
    toast(kDownloadingToast);
}

}  // namespace vx
