/*
 * Serves the pages' "orb" op. handleOrb dispatches on the body's "act" to voice, speech,
 * clipboard, window and browser actions; most run from a static table and then answer "ok".
 * "settings", "pending" and "go" answer for themselves, and "go" keeps its "then" command in
 * pending_, which the next "pending" hands out and clears. An unknown act answers
 * kUnknownActError.
 */
#include "services/OrbBridge.h"

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ThreadCheck.h"
#include "core/Url.h"
#include "platform/Pasteboard.h"
#include "services/OrbSettings.h"
#include "services/PasteboardCopy.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

constexpr const char* kOk = "ok";

std::optional<float> numberMember(const Json& body, std::string_view key) {
    auto member = body.find(key);
    if (member == body.end() || !member->is_number()) return std::nullopt;
    // Any JSON number, integer or not, is read as a double and narrowed to float; any other value
    // gives none.
    return static_cast<float>(member->get<double>());
}

// Acts that answer "ok" once they have done their part; `go`, "pending" and "settings" answer
// for themselves.
using Act = std::function<void(OrbBridge& bridge, WebViewController& controller, const Json& body)>;

}  // namespace

OrbBridge::OrbBridge(AppContext& context, SpeechRecognizer& recognizer,
                     SpeechSynthesizer& synthesizer)
    : context_(context),
      voice_(OrbVoice::make(context.platform.mainQueue(), recognizer)),
      speaker_(synthesizer) {}

void OrbBridge::install(PageServices& services) {
    services.orb = [this](BridgeCall call) {
        handleOrb(call.controller, call.body, std::move(call.reply));
    };
}

void OrbBridge::handleOrb(WebViewController& controller, const Json& body, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Built on the first call; the lambdas capture nothing, so they get the bridge and controller
    // on each call.
    static const std::vector<std::pair<std::string_view, Act>> acts{
        {"listen",
         [](OrbBridge& bridge, WebViewController& controller, const Json& body) {
             // Events of a page that has gone go nowhere.
             bridge.voice_->listen(
                 stringMember(body, "lang").value_or(""),
                 [page = controller.weak_from_this()](const OrbVoice::Event& event) {
                     // The page is held weakly, so events stop reaching it once its controller is
                     // freed.
                     if (auto shown = page.lock()) shown->sendVoiceEvent(Json(event));
                 });
         }},
        {"stopListening",
         [](OrbBridge& bridge, WebViewController&, const Json&) { bridge.voice_->stop(false); }},
        {"speak",
         [](OrbBridge& bridge, WebViewController&, const Json& body) {
             bridge.speaker_.speak(stringMember(body, "text").value_or(""),
                                   numberMember(body, "rate"),
                                   stringMember(body, "lang").value_or(""));
         }},
        {"stopSpeaking", [](OrbBridge& bridge, WebViewController&,
                            const Json&) { bridge.speaker_.stopSpeaking(); }},
        {"newFile",
         [](OrbBridge&, WebViewController& controller, const Json& body) {
             auto raw = stringMember(body, "app");
             // A missing or unknown app does nothing, yet the act still answers "ok".
             if (auto app = raw ? officeAppFromRawValue(*raw) : std::nullopt) {
                 controller.newDocument(*app);
             }
         }},
        {"browser",
         [](OrbBridge&, WebViewController& controller, const Json& body) {
             controller.openBrowser(stringMember(body, "url").value_or(""),
                                    stringMember(body, "query"), boolMember(body, "newTab"));
         }},
        {"pasteClipboard",
         [](OrbBridge& bridge, WebViewController&, const Json&) {
             bridge.context_.platform.pasteboard().pasteToFocus();
         }},
        {"assistant", [](OrbBridge&, WebViewController& controller,
                         const Json& body) { controller.showAssistant(body); }},
        {"panel", [](OrbBridge&, WebViewController& controller,
                     const Json& body) { controller.handlePanel(body); }},
        {"ai",
         [](OrbBridge& bridge, WebViewController& controller, const Json& body) {
             const auto url = stringMember(body, "url").value_or(aiPage(bridge.context_));
             // The browser is opened with no URL first, and then it opens or focuses the AI page
             // for this controller.
             controller.openBrowser({}, std::nullopt, false);
             bridge.context_.browser->openOrFocus(controller, url);
         }},
        {"copy",
         [](OrbBridge& bridge, WebViewController&, const Json& body) {
             copyToPasteboard(bridge.context_.platform.pasteboard(), body);
         }},
        {"paste",
         [](OrbBridge& bridge, WebViewController&, const Json& body) {
             auto& platform = bridge.context_.platform;
             copyToPasteboard(platform.pasteboard(), body);
             // The copy happens now and the paste into the focused app after kPasteDelaySeconds.
             platform.mainQueue().postAfter(kPasteDelaySeconds,
                                            [&platform] { platform.pasteboard().pasteToFocus(); });
         }},
        {"newWindow",
         [](OrbBridge& bridge, WebViewController& controller, const Json& body) {
             auto& context = bridge.context_;
             // Without a windows service or support for more windows this does nothing, yet still
             // answers "ok".
             if (!context.windows || !context.windows->supportsMultipleWindows()) return;
             WebViewController::openWindow(
                 context, stringMember(body, "path").value_or(WebViewController::kStartPage),
                 std::nullopt, controller.scene());
         }},
        {"fullscreen",
         [](OrbBridge&, WebViewController& controller, const Json&) {
             if (auto scene = controller.scene()) scene->toggleFullScreen();
         }},
        {"openFile", [](OrbBridge&, WebViewController& controller,
                        const Json&) { controller.presentOpenPicker(); }},
    };

    const auto act = stringMember(body, "act").value_or("");
    if (act == "settings") {
        reply.value(handleOrbSettings(context_, body));
        return;
    }
    if (act == "pending") {
        // std::exchange hands pending_ out once and clears it; with nothing pending, the page gets
        // an empty string.
        reply.value(std::exchange(pending_, std::nullopt).value_or(""));
        return;
    }
    if (act == "go") {
        go(controller, body, std::move(reply));
        return;
    }
    // The table is searched in order, and the first entry whose name matches runs.
    for (const auto& [name, run] : acts) {
        if (name != act) continue;
        run(*this, controller, body);
        reply.value(kOk);
        return;
    }
    reply.error(kUnknownActError);
}

void OrbBridge::go(WebViewController& controller, const Json& body, Reply reply) {
    const auto path = stringMember(body, "path").value_or(WebViewController::kStartPage);
    auto then = stringMember(body, "then");
    // Set before the path is checked: the command outlives even a refused page.
    pending_ = then && !then->empty() ? std::move(then) : std::nullopt;
    auto& browser = *context_.browser;
    if (browser.isShown(controller)) {
        // The page comes back into view: a listening of the browser's Orb ends without a word.
        if (voice_->mode() == OrbVoice::Mode::command) voice_->stop(true);
        browser.dismiss(controller);
    }
    // By this point the browser is dismissed even when the path is refused.
    if (!WebViewController::isAppPath(path)) {
        reply.error(kNotAnAppPageError);
        return;
    }
    controller.load(path);
    reply.value(kOk);
}

std::string OrbBridge::aiPage(const AppContext& context) {
    const auto stored = context.settings.get(kAiPageKey);
    // A stored value that is not a string, or fails isSiteAddress, falls back to kDefaultAiPage.
    if (stored.is_string() && isSiteAddress(stored.get_ref<const std::string&>())) {
        return stored.get<std::string>();
    }
    return kDefaultAiPage;
}

}  // namespace vx
