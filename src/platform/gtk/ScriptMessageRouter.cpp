#include "platform/gtk/ScriptMessageRouter.h"

#include <set>

#include "platform/gtk/FrameRelayScripts.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/JscJson.h"
#include "platform/gtk/ScriptReply.h"

namespace vx {

namespace {

constexpr const char* kUnknownHandlerError = "Unknown message handler";
constexpr const char* kBadMessageError = "Bad message";
constexpr const char* kUnknownFrameError = "Unknown frame";

std::optional<FrameInfo> frameFrom(const Json& facts) {
    if (!facts.is_object()) return std::nullopt;
    auto url = stringMember(facts, "url");
    auto origin = stringMember(facts, "origin");
    auto top = facts.find("top");
    if (!url || !origin || top == facts.end() || !top->is_boolean()) return std::nullopt;
    return FrameInfo{top->get<bool>(), *url, *origin};
}

void callHandler(const MessageHandler& handler, ScriptMessage message, Reply reply) {
    // No exception may unwind into the engine's signal emission; a reply lost to one still
    // answers the page from its destructor.
    guardGlibCallback("script message handler",
                      [&] { handler(std::move(message), std::move(reply)); });
}

}  // namespace

struct ScriptMessageRouter::Binding {
    ScriptMessageRouter* router;
    std::string name;
    bool relayed;
};

ScriptMessageRouter::ScriptMessageRouter(WebKitUserContentManager* manager,
                                         const std::vector<NamedMessageHandler>& handlers,
                                         GlibMainQueue& queue, std::weak_ptr<const bool> page)
    : manager_(manager), queue_(queue), page_(std::move(page)) {
    std::vector<std::string> pageNames;
    std::map<std::string, std::vector<std::string>> worldNames;
    std::set<std::string> taken = {frame_relay::kHandler};
    for (const auto& handler : handlers) {
        if (!handler.handler || !taken.insert(handler.name).second) {
            g_warning("message handler \"%s\" left out: its name is already taken",
                      handler.name.c_str());
            continue;
        }
        if (handler.world.empty()) {
            relayed_.emplace(handler.name, handler.handler);
            pageNames.push_back(handler.name);
        } else {
            framed_.emplace(handler.name, handler.handler);
            worldNames[handler.world].push_back(handler.name);
            listen(handler.name, handler.world.c_str(), false);
        }
    }
    if (!pageNames.empty()) {
        listen(frame_relay::kHandler, frame_relay::kWorld, true);
        scripts_.push_back({frame_relay::pageShimScript(pageNames), InjectionTime::documentStart,
                            InjectedFrames::all, ""});
        scripts_.push_back({frame_relay::relayScript(), InjectionTime::documentStart,
                            InjectedFrames::all, frame_relay::kWorld});
    }
    for (const auto& [world, names] : worldNames) {
        scripts_.push_back({frame_relay::worldFramerScript(names), InjectionTime::documentStart,
                            InjectedFrames::all, world});
    }
}

ScriptMessageRouter::~ScriptMessageRouter() {
    for (gulong id : signals_) g_signal_handler_disconnect(manager_, id);
}

void ScriptMessageRouter::listen(const std::string& name, const char* world, bool relayed) {
    // Connected before registering, so that no message can arrive unheard.
    std::string signal = "script-message-with-reply-received::" + name;
    auto* binding = new Binding{this, name, relayed};
    signals_.push_back(g_signal_connect_data(
        manager_, signal.c_str(), G_CALLBACK(onMessage), binding,
        [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0)));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, name.c_str(),
                                                                           world);
}

gboolean ScriptMessageRouter::onMessage(WebKitUserContentManager*, JSCValue* message,
                                        WebKitScriptMessageReply* reply, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    if (binding->relayed) {
        binding->router->deliverRelayed(message, reply);
    } else {
        binding->router->deliverFramed(binding->name, message, reply);
    }
    return TRUE;
}

void ScriptMessageRouter::deliverRelayed(JSCValue* message, WebKitScriptMessageReply* reply) {
    Reply answer = makeScriptReply(reply, jsc_value_get_context(message), queue_, page_);
    auto relayed = jsonFromJsc(message);
    if (!relayed || !relayed->is_object()) return answer.error(kBadMessageError);
    auto name = stringMember(*relayed, frame_relay::kNameKey);
    auto found = name ? relayed_.find(*name) : relayed_.end();
    if (found == relayed_.end()) return answer.error(kUnknownHandlerError);
    auto bodyText = stringMember(*relayed, frame_relay::kBodyKey);
    auto body = bodyText ? parseJson(*bodyText) : std::nullopt;
    if (!body) return answer.error(kBadMessageError);
    auto frame = frameFrom(relayed->value(frame_relay::kFrameKey, Json()));
    if (!frame) return answer.error(kUnknownFrameError);
    callHandler(found->second, ScriptMessage{std::move(*body), std::move(*frame)},
                std::move(answer));
}

void ScriptMessageRouter::deliverFramed(const std::string& name, JSCValue* message,
                                        WebKitScriptMessageReply* reply) {
    Reply answer = makeScriptReply(reply, jsc_value_get_context(message), queue_, page_);
    auto found = framed_.find(name);
    if (found == framed_.end()) return answer.error(kUnknownHandlerError);
    auto envelope = jsonFromJsc(message);
    if (!envelope || !envelope->is_object()) return answer.error(kUnknownFrameError);
    auto frame = frameFrom(envelope->value(frame_relay::kWorldFrameKey, Json()));
    if (!frame) return answer.error(kUnknownFrameError);
    callHandler(found->second,
                ScriptMessage{envelope->value(frame_relay::kWorldBodyKey, Json()), *frame},
                std::move(answer));
}

}  // namespace vx
