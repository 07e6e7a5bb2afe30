/*
 * Adds a drop-reporting page script and its message handler to a web view configuration, and
 * builds the script call that delivers files back to the page. The handler accepts only
 * well-formed messages from the main frame and passes their keys and drop point to the Dropped
 * callback. putFilesScript answers in the same script world.
 */
#include "workspace/FileDrop.h"

#include <cmath>

#include "core/PageScripts.h"
#include "core/ScriptCall.h"

namespace vx {

namespace {

// A missing, non-number, NaN or infinite value reads 0. For example, {"x": "12"} gives x = 0.
double numberOr0(const Json& body, const char* key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number()) return 0;
    const double value = found->get<double>();
    return std::isfinite(value) ? value : 0;
}

}  // namespace

void FileDrop::install(WebViewConfiguration& configuration, Dropped dropped) {
    configuration.userScripts.push_back(UserScript{composePageScript(page_scripts::kFileDrop),
                                                   InjectionTime::documentStart,
                                                   InjectedFrames::topOnly, kWorld});
    configuration.messageHandlers.push_back(NamedMessageHandler{
        kHandlerName, kWorld, [dropped = std::move(dropped)](ScriptMessage message, Reply reply) {
            // The reply is sent before any check, so the page's message is answered even when it
            // is then ignored.
            reply.value(nullptr);
            if (!message.frame.isMainFrame) return;
            const Json& body = message.body;
            if (!body.is_object()) return;
            const auto keys = body.find("keys");
            if (keys == body.end() || !keys->is_array()) return;
            std::vector<std::string> texts;
            for (const auto& key : *keys) {
                // One non-text key drops the whole message; for example, ["a", 3] reaches nothing.
                // An empty list still reaches dropped.
                if (!key.is_string()) return;
                texts.push_back(key.get<std::string>());
            }
            dropped(std::move(texts), numberOr0(body, "x"), numberOr0(body, "y"));
        }});
}

std::string FileDrop::putFilesScript(const Json& files, double x, double y) {
    // Non-finite coordinates become 0 here, as they do on the way in.
    return scriptCall("__vxPutFiles", {files, std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0});
}

}  // namespace vx
