#include "services/PageSpeech.h"

#include <cmath>
#include <utility>

#include "core/PageScripts.h"
#include "core/ScriptCall.h"
#include "services/OrbSettings.h"
#include "services/OrbVoice.h"

namespace vx {

namespace {

const std::string& pageSpeechScript() {
    static const std::string text = composePageScript(page_scripts::kPageSpeech);
    return text;
}

}  // namespace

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

bool PageSpeech::isListening(const std::weak_ptr<const void>& tab) const {
    return !tab.owner_before(listening_) && !listening_.owner_before(tab) && !tab.expired();
}

void PageSpeech::handle(const ScriptMessage& message, const std::weak_ptr<const void>& tab,
                        const Page& page) {
    const Json& body = message.body;
    if (!message.frame.isMainFrame || !body.is_object()) return;
    const auto id = body.find("id");
    if (id == body.end() || !id->is_number()) return;
    // The page counts whole numbers up from 1; anything else still names one recognition.
    const double number = id->get<double>();
    if (!std::isfinite(number) || std::fabs(number) > 9e15) return;
    const auto recognition = static_cast<std::int64_t>(number);
    const auto act = stringMember(body, "act").value_or("");

    if (act == "start") {
        listening_ = tab;
        auto lang = stringMember(body, "lang").value_or("");
        if (lang.empty()) lang = orbLanguage(settings_).value_or("");
        voice_.listen(lang, [page, recognition](const OrbVoice::Event& event) {
            if (auto* shown = page()) shown->evaluate(deliveryScript(recognition, Json(event)));
        });
    } else if (act == "stop") {
        if (isListening(tab)) voice_.stop(false);
    } else if (act == "abort") {
        if (isListening(tab)) voice_.stop(true);
        if (auto* shown = page()) {
            shown->evaluate(deliveryScript(recognition, Json{{"state", "end"}}));
        }
    }
}

std::string PageSpeech::deliveryScript(std::int64_t id, const Json& event) {
    return "window.__vxSpeech && " + scriptCall("window.__vxSpeech", {id, event});
}

}  // namespace vx
