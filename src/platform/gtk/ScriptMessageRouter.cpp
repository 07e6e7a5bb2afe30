/*
 * Routes script messages from pages to named handlers. Page-world handlers share one relay
 * listener; its injected scripts forward each message with frame facts, possibly in several parts.
 * Handlers in a named world get their own listener, and a framer script there wraps each body with
 * frame facts. onMessage dispatches by Binding. Relayed bodies are gathered, parsed (large ones
 * possibly on a worker) and delivered in arrival order, while framed messages are converted and
 * handled at once. Long relayed answers are pulled part by part from shared storage.
 */
#include "platform/gtk/ScriptMessageRouter.h"

#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "core/PartedTexts.h"
#include "platform/gtk/FrameRelayScripts.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/JscJson.h"
#include "platform/gtk/ScriptReply.h"

namespace vx {

namespace {

constexpr const char* kUnknownHandlerError = "Unknown message handler";
constexpr const char* kBadMessageError = "Bad message";
constexpr const char* kUnknownFrameError = "Unknown frame";

// A frame needs url and origin strings and a Boolean top, or there is none; active is optional and
// is false unless it is a true Boolean. Example: {url, origin, top: true} gives an inactive top
// frame.
std::optional<FrameInfo> frameFrom(const Json& facts) {
    if (!facts.is_object()) return std::nullopt;
    auto url = stringMember(facts, "url");
    auto origin = stringMember(facts, "origin");
    auto top = facts.find("top");
    if (!url || !origin || top == facts.end() || !top->is_boolean()) return std::nullopt;
    const auto active = facts.find("active");
    return FrameInfo{top->get<bool>(), *url, *origin,
                     active != facts.end() && active->is_boolean() && active->get<bool>()};
}

void callHandler(const MessageHandler& handler, ScriptMessage message, Reply reply) {
    // No exception may unwind into the engine's signal emission; a reply lost to one still
    // answers the page from its destructor.
    guardGlibCallback("script message handler",
                      [&] { handler(std::move(message), std::move(reply)); });
}

// The member `name` of a relayed message when it is a string, as UTF-8 held where the engine
// wrote it.
std::optional<PartedTexts::Part> textMember(JSCValue* message, const char* name) {
    // A missing or non-string member gives nothing.
    GBytes* bytes = jscStringMember(message, name);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The shared owner releases the bytes when the last copy of the part is gone, so the view into
    // them stays valid without a copy.
    std::shared_ptr<const void> owner(bytes, [](const void* held) {
        g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(held)));
    });
    // Bytes without data give an empty view rather than one built from null.
    return PartedTexts::Part{std::move(owner), data ? std::string_view(data, size) : ""};
}

std::optional<std::string> stringMember(JSCValue* message, const char* name) {
    auto text = textMember(message, name);
    if (!text) return std::nullopt;
    return std::string(text->text);
}

bool isTrue(JSCValue* message, const char* name) {
    g_autoptr(JSCValue) member = jsc_value_object_get_property(message, name);
    // Only a real Boolean true counts; a missing member or the string "true" does not.
    return member && jsc_value_is_boolean(member) && jsc_value_to_boolean(member);
}

// The next part of a long answer, straight from where it is kept.
void answerPull(PartedTexts& parts, const std::string& token, JSCContext* context,
                WebKitScriptMessageReply* reply) {
    auto part = parts.pull(token);
    // An answer nobody pulled for long is gone.
    if (!part) {
        webkit_script_message_reply_return_error_message(reply, Reply::kUnansweredError);
        return;
    }
    // The stored part goes to the page as a script string that the engine copies once.
    g_autoptr(JSCValue) text = jscFromText(context, part->text);
    webkit_script_message_reply_return_value(reply, text);
}

// A relayed message on its way to its handler: the body text is parsed first, perhaps on a
// worker, then the handler is called on the main thread.
struct RelayedCall {
    MessageHandler handler;
    std::vector<PartedTexts::Part> bodyText;
    std::optional<FrameInfo> frame;
    std::optional<Json> body;
    Reply reply;

    void parse() {
        // A single part is parsed where it lies; several are joined first, since only the whole
        // text is JSON.
        if (bodyText.size() == 1) {
            body = parseJson(bodyText.front().text);
        } else {
            std::string whole;
            for (const auto& part : bodyText) whole += part.text;
            body = parseJson(whole);
        }
        // The parts are released once parsed, which frees the engine bytes they held before
        // delivery.
        bodyText.clear();
    }

    void deliver() {
        // When neither the body nor the frame is usable, the page gets the body's error.
        if (!body) return reply.error(kBadMessageError);
        if (!frame) return reply.error(kUnknownFrameError);
        callHandler(handler, ScriptMessage{std::move(*body), std::move(*frame)}, std::move(reply));
    }
};

}  // namespace

// One Binding per connected signal: the router, the handler name, and whether messages come
// through the relay.
struct ScriptMessageRouter::Binding {
    ScriptMessageRouter* router;
    std::string name;
    bool relayed;
};

ScriptMessageRouter::ScriptMessageRouter(WebKitUserContentManager* manager,
                                         const std::vector<NamedMessageHandler>& handlers,
                                         GlibMainQueue& queue, std::weak_ptr<const bool> page,
                                         WorkQueue& work)
    : manager_(manager),
      queue_(queue),
      page_(std::move(page)),
      work_(work),
      relayedInOrder_(queue, work),
      parts_(std::make_shared<PartedTexts>(queue)) {
    std::vector<std::string> pageNames;
    std::map<std::string, std::vector<std::string>> worldNames;
    // The relay's own name is taken from the start, so no handler can claim it; handlers that are
    // empty or reuse a name are left out with a warning.
    std::set<std::string> taken = {frame_relay::kHandler};
    for (const auto& handler : handlers) {
        if (!handler.handler || !taken.insert(handler.name).second) {
            g_warning("message handler \"%s\" left out: its name is already taken",
                      handler.name.c_str());
            continue;
        }
        // An empty world means the page's own world, served through the relay; any other world
        // gets its own listener.
        if (handler.world.empty()) {
            relayed_.emplace(handler.name, handler.handler);
            pageNames.push_back(handler.name);
        } else {
            framed_.emplace(handler.name, handler.handler);
            worldNames[handler.world].push_back(handler.name);
            listen(handler.name, handler.world.c_str(), false);
        }
    }
    // The relay listener and its scripts exist only when some handler serves the page world: a
    // shim built from those names for the page, and the relay script in the relay world.
    if (!pageNames.empty()) {
        listen(frame_relay::kHandler, frame_relay::kWorld, true);
        scripts_.push_back({frame_relay::pageShimScript(pageNames), InjectionTime::documentStart,
                            InjectedFrames::all, ""});
        scripts_.push_back({frame_relay::relayScript(), InjectionTime::documentStart,
                            InjectedFrames::all, frame_relay::kWorld});
    }
    // One framer script per named world, built from the names registered there.
    for (const auto& [world, names] : worldNames) {
        scripts_.push_back({frame_relay::worldFramerScript(names), InjectionTime::documentStart,
                            InjectedFrames::all, world});
    }
}

ScriptMessageRouter::~ScriptMessageRouter() {
    // Disconnecting each signal also frees its Binding through the closure's destroy notifier.
    for (gulong id : signals_) g_signal_handler_disconnect(manager_, id);
}

void ScriptMessageRouter::listen(const std::string& name, const char* world, bool relayed) {
    // Connected before registering, so that no message can arrive unheard.
    std::string signal = "script-message-with-reply-received::" + name;
    // The connection owns the Binding and deletes it when it is disconnected.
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
    // A reply made before a failure answers the page from its destructor.
    guardGlibCallback("script message", [&] {
        if (binding->relayed) {
            binding->router->deliverRelayed(message, reply);
        } else {
            binding->router->deliverFramed(binding->name, message, reply);
        }
    });
    // TRUE tells the engine the message is handled here and the reply will come from this side.
    return TRUE;
}

void ScriptMessageRouter::deliverRelayed(JSCValue* message, WebKitScriptMessageReply* reply) {
    // The members are read one by one: the body is JSON text already, and only its characters
    // are taken here, never converted as a whole.
    const bool isObject = jsc_value_is_object(message) && !jsc_value_is_array(message);
    if (isObject) {
        // A pull request carries only its token and is answered straight from the stored parts,
        // with no Reply and no handler lookup.
        if (auto token = stringMember(message, frame_relay::kPullKey)) {
            return answerPull(*parts_, *token, jsc_value_get_context(message), reply);
        }
    }
    // The Reply is made before any check, so each error below answers the page through it.
    Reply answer = makeScriptReply(reply, jsc_value_get_context(message), queue_, page_, work_,
                                   ReplyForm::RelayText, parts_);
    if (!isObject) return answer.error(kBadMessageError);
    auto name = stringMember(message, frame_relay::kNameKey);
    auto found = name ? relayed_.find(*name) : relayed_.end();
    if (found == relayed_.end()) return answer.error(kUnknownHandlerError);
    auto bodyText = textMember(message, frame_relay::kBodyKey);
    if (!bodyText) return answer.error(kBadMessageError);

    std::vector<PartedTexts::Part> body;
    // A parts token marks one piece of a long body; gather holds pieces until the last one arrives
    // and then returns them all.
    if (auto token = stringMember(message, frame_relay::kPartsKey)) {
        auto whole =
            parts_->gather(*token, std::move(*bodyText), isTrue(message, frame_relay::kLastKey));
        // A piece that does not finish the body is answered at once with an empty value.
        if (!whole) return answer.value("");
        body = std::move(*whole);
    } else {
        body.push_back(std::move(*bodyText));
    }
    g_autoptr(JSCValue) facts = jsc_value_object_get_property(message, frame_relay::kFrameKey);
    // Frame facts that are missing or cannot be converted become JSON null, and frameFrom turns
    // that into no frame; the call goes on and fails in deliver.
    auto frame = frameFrom(jsonFromJsc(facts).value_or(Json()));

    // Example: parts of 40 and 60 bytes total 100, and add is told the body is large only when 100
    // exceeds kParsedAtOnceBytes.
    std::size_t size = 0;
    for (const auto& part : body) size += part.text.size();
    // Shared so that the parse step and the delivery step, which run at different times and
    // possibly on different threads, work on the same call.
    auto call = std::make_shared<RelayedCall>(RelayedCall{
        found->second, std::move(body), std::move(frame), std::nullopt, std::move(answer)});
    relayedInOrder_.add([call] { call->parse(); }, [call] { call->deliver(); },
                        size > kParsedAtOnceBytes);
}

void ScriptMessageRouter::deliverFramed(const std::string& name, JSCValue* message,
                                        WebKitScriptMessageReply* reply) {
    Reply answer = makeScriptReply(reply, jsc_value_get_context(message), queue_, page_, work_,
                                   ReplyForm::Value);
    auto found = framed_.find(name);
    if (found == framed_.end()) return answer.error(kUnknownHandlerError);
    auto envelope = jsonFromJsc(message);
    // The envelope is converted whole and must be an object; anything else is answered as an
    // unknown frame.
    if (!envelope || !envelope->is_object()) return answer.error(kUnknownFrameError);
    auto frame = frameFrom(envelope->value(frame_relay::kWorldFrameKey, Json()));
    if (!frame) return answer.error(kUnknownFrameError);
    // A missing body reaches the handler as JSON null instead of failing.
    callHandler(found->second,
                ScriptMessage{envelope->value(frame_relay::kWorldBodyKey, Json()), *frame},
                std::move(answer));
}

}  // namespace vx
