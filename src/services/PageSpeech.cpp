/*
 * Gives web pages speech recognition backed by the shared OrbVoice. install adds a top-frame
 * script at document start and a message handler that takes "start", "stop" and "abort". Tabs are
 * told apart by the ownership of weak pointers, and listening_ names the tab whose listening is
 * current. Events go back to the page by evaluating deliveryScript with the page's recognition id.
 * After a listening ends well with no stop asked, a short restart window lets the same tab start
 * again without a fresh user activation.
 */
#include "services/PageSpeech.h"

#include <cmath>
#include <utility>

#include "core/PageScripts.h"
#include "core/ScriptCall.h"
#include "services/OrbSettings.h"
#include "services/OrbVoice.h"

namespace vx {

namespace {

// Composed once and reused for every configuration.
const std::string& pageSpeechScript() {
    static const std::string text = composePageScript(page_scripts::kPageSpeech);
    return text;
}

}  // namespace

// The handler holds only weak pointers, so it keeps neither the service nor the tab alive; once
// the service is gone, messages are still answered but do nothing.
void PageSpeech::install(WebViewConfiguration& configuration, std::weak_ptr<PageSpeech> speech,
                         std::weak_ptr<const void> tab, Page page) {
    configuration.userScripts.push_back(
        UserScript{pageSpeechScript(), InjectionTime::documentStart, InjectedFrames::topOnly, ""});
    configuration.messageHandlers.push_back(
        NamedMessageHandler{kHandlerName, "",
                            [speech = std::move(speech), tab = std::move(tab),
                             page = std::move(page)](ScriptMessage message, Reply reply) {
                                // The page posts without waiting for an answer.
                                reply.value(nullptr);
                                if (auto shared = speech.lock()) shared->handle(message, tab, page);
                            }});
}

namespace {

// Compares ownership, not addresses, so two weak pointers from one shared_ptr match. An expired or
// empty tab never matches, not even itself.
bool sameTab(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}

}  // namespace

// Cancels the pending restart window's timer.
PageSpeech::~PageSpeech() {
    closeRestart();
}

bool PageSpeech::isListening(const std::weak_ptr<const void>& tab) const {
    return sameTab(tab, listening_);
}

// True only while the window is open, for this tab, and this tab still holds the listening. Taking
// it closes the window, so it serves one start.
bool PageSpeech::takeRestart(const std::weak_ptr<const void>& tab) {
    const bool taken = restartTimer_ && sameTab(tab, restarting_) && isListening(tab);
    if (taken) closeRestart();
    return taken;
}

// After a stop or abort, no restart window opens.
void PageSpeech::ended(const std::weak_ptr<const void>& tab) {
    // Only the recognition still listening: one silenced by a newer start gives nothing.
    if (!isListening(tab) || stopAsked_) return;
    closeRestart();
    restarting_ = tab;
    // When the timer fires, the window closes with nothing else done.
    restartTimer_ = queue_.postAfter(kRestartSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->restartTimer_.reset();
            self->restarting_.reset();
        }
    });
}

void PageSpeech::closeRestart() {
    if (restartTimer_) queue_.cancel(*restartTimer_);
    restartTimer_.reset();
    restarting_.reset();
}

void PageSpeech::handle(const ScriptMessage& message, const std::weak_ptr<const void>& tab,
                        const Page& page) {
    const Json& body = message.body;
    // Messages from subframes and bodies that are not objects are ignored.
    if (!message.frame.isMainFrame || !body.is_object()) return;
    const auto id = body.find("id");
    if (id == body.end() || !id->is_number()) return;
    // The page counts whole numbers up from 1; anything else still names one recognition.
    const double number = id->get<double>();
    // The bound keeps the cast to int64 in range; a fraction such as 2.7 is cut to 2.
    if (!std::isfinite(number) || std::fabs(number) > 9e15) return;
    const auto recognition = static_cast<std::int64_t>(number);
    const auto act = stringMember(body, "act").value_or("");

    // Nothing is delivered when page() has no view.
    const auto answerEnd = [&] {
        if (auto* shown = page()) {
            shown->evaluate(deliveryScript(recognition, Json{{"state", "end"}}));
        }
    };
    if (act == "start") {
        // A page may not open the microphone on its own: the frame's activation is read by the
        // engine's side, where the page's scripts cannot reach it.
        if (!message.frame.userActivation && !takeRestart(tab)) {
            // The page still learns that its start came to nothing.
            answerEnd();
            return;
        }
        // Any start closes an open restart window.
        closeRestart();
        listening_ = tab;
        stopAsked_ = false;
        auto lang = stringMember(body, "lang").value_or("");
        // With no "lang" from the page, the Orb's language setting is used, and empty means the
        // recognizer's default.
        if (lang.empty()) lang = orbLanguage(settings_).value_or("");
        // Starting here silences any other listening, the Orb's own or another tab's, and its sink
        // gets no closing event.
        voice_.listen(
            lang, [weak = weak_from_this(), tab, page, recognition](const OrbVoice::Event& event) {
                if (auto* shown = page()) shown->evaluate(deliveryScript(recognition, Json(event)));
                const auto state = event.find("state");
                // Errors do not count as ending well, so they open no restart window.
                const bool endedWell =
                    state != event.end() && (state->second == "final" || state->second == "end");
                if (auto self = weak.lock(); self && endedWell) self->ended(tab);
            });
    } else if (act == "stop") {
        // A stop from a tab that is not listening is ignored.
        if (isListening(tab)) {
            stopAsked_ = true;
            voice_.stop(false);
        }
    } else if (act == "abort") {
        if (isListening(tab)) {
            stopAsked_ = true;
            // A quiet stop gives no event, so answerEnd below tells the page itself. The page is
            // answered even when it was not listening.
            voice_.stop(true);
        }
        answerEnd();
    }
}

// If the page has no window.__vxSpeech, the && ends the expression before the call.
std::string PageSpeech::deliveryScript(std::int64_t id, const Json& event) {
    return "window.__vxSpeech && " + scriptCall("window.__vxSpeech", {id, event});
}

}  // namespace vx
