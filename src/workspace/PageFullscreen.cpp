/*
 * Builds the full-screen user script, injected at document start into every frame, and a message
 * handler that reports the main frame's full-screen state to a callback.
 */
#include "workspace/PageFullscreen.h"

#include "shared/PageFullscreenScript.h"

namespace vx {

UserScript PageFullscreen::script() {
    return UserScript{pageFullscreenScript(), InjectionTime::documentStart, InjectedFrames::all,
                      ""};
}

NamedMessageHandler PageFullscreen::handler(std::function<void(bool on)> changed) {
    return NamedMessageHandler{
        kHandlerName, "", [changed = std::move(changed)](ScriptMessage message, Reply reply) {
            // The reply is sent before any filtering, so messages from inner frames and malformed
            // messages are still answered.
            reply.value(nullptr);
            if (!message.frame.isMainFrame) return;
            const Json& body = message.body;
            const bool on = body.is_object() && body.contains("on") && body["on"].is_boolean() &&
                            body["on"].get<bool>();
            changed(on);
        }};
}

}  // namespace vx
