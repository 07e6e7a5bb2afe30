/*
 * Turns a page call's outcome into an answer on the engine's script message reply. makeScriptReply
 * wraps the engine reply in a shared EngineReply and returns a Reply whose sink sends it an error
 * or a JSON value. For a large non-string value, the AnswerText is built on the work queue, and
 * the call into the engine is posted to the main thread whenever the sink is not already there.
 * EngineReply shapes each answer by its ReplyForm: either a plain JS value, or, in the other form,
 * a string, a small object, or a token for text kept in PartedTexts.
 */
#include "platform/gtk/ScriptReply.h"

#include <memory>
#include <utility>

#include "core/AnswerText.h"
#include "core/PartedTexts.h"
#include "core/Utf8.h"
#include "core/WorkQueue.h"
#include "platform/gtk/FrameRelayScripts.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/JscJson.h"

namespace vx {

namespace {

class EngineReply {
public:
    // Takes its own reference on the reply and on the context, so both outlive the handler's call;
    // the destructor gives back only the reply's reference, since the context's goes with
    // GObjectPtr.
    EngineReply(WebKitScriptMessageReply* reply, JSCContext* context, const GlibMainQueue& queue,
                std::weak_ptr<const bool> page, ReplyForm form, std::weak_ptr<PartedTexts> parts)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(GObjectPtr<JSCContext>::retain(context)),
          queue_(queue),
          page_(std::move(page)),
          form_(form),
          parts_(std::move(parts)) {}
    ~EngineReply() { webkit_script_message_reply_unref(reply_); }
    EngineReply(const EngineReply&) = delete;
    EngineReply& operator=(const EngineReply&) = delete;

    // Main thread only, where the web view goes: a page that is gone gets nothing.
    void fail(const std::string& error) {
        if (gone()) return;
        // The engine takes the message as a C string: a NUL in it (an op sent with one) would cut
        // the text short there.
        webkit_script_message_reply_return_error_message(reply_, nulFreeText(error).c_str());
    }

    void answer(AnswerText answer) {
        if (gone()) return;
        g_autoptr(JSCValue) converted = valueOf(std::move(answer));
        webkit_script_message_reply_return_value(reply_, converted);
    }

private:
    // Either check ends the answer: the web view may be gone while the loop still runs, and after
    // shutdown nothing may reach the engine.
    bool gone() const { return page_.expired() || queue_.isShutDown(); }

    // In Value form, text becomes a JS string and JSON is parsed into a JS value. In the other
    // form, an answer of at most kPartBytes bytes comes as a string, or, if it is JSON, as an
    // object holding its text under kAnswerJsonKey. Anything longer is kept in parts, and the page
    // gets the token, the part count and whether the answer was text.
    JSCValue* valueOf(AnswerText answer) {
        JSCContext* context = context_.get();
        const bool text = answer.kind == AnswerText::Kind::Text;
        if (form_ == ReplyForm::Value) {
            return text ? jscFromText(context, answer.text) : jscFromJsonText(context, answer.text);
        }
        if (answer.text.size() <= PartedTexts::kPartBytes) {
            if (text) return jscFromText(context, answer.text);
            return jscObject(context,
                             {{frame_relay::kAnswerJsonKey, jscFromText(context, answer.text)}});
        }
        auto parts = parts_.lock();
        // Without them the web view is gone, and nobody waits.
        if (!parts) return jsc_value_new_null(context);
        PartedTexts::Kept kept = parts->keep(std::move(answer.text));
        return jscObject(context,
                         {{frame_relay::kPartsKey, jscFromText(context, kept.token)},
                          {frame_relay::kAnswerCountKey,
                           jsc_value_new_number(context, static_cast<double>(kept.parts))},
                          {frame_relay::kAnswerTextKey, jsc_value_new_boolean(context, text)}});
    }

    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
    const GlibMainQueue& queue_;
    std::weak_ptr<const bool> page_;
    ReplyForm form_;
    std::weak_ptr<PartedTexts> parts_;
};

}  // namespace

Reply makeScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, GlibMainQueue& queue,
                      std::weak_ptr<const bool> page, WorkQueue& work, ReplyForm form,
                      std::weak_ptr<PartedTexts> parts) {
    auto engine = std::make_shared<EngineReply>(reply, context, queue, std::move(page), form,
                                                std::move(parts));
    // The sink runs once. It hands its hold on the engine's reply to the main thread, so that the
    // reply is never let go on another thread.
    return Reply([engine, &queue, &work](std::optional<Json> value,
                                         std::optional<std::string> error) mutable {
        // Checked on each call, since the sink may be called from a worker or from the main
        // thread.
        const bool onMain = queue.isMainThread();
        if (error) {
            if (onMain) return engine->fail(*error);
            return queue.post(
                [engine = std::move(engine), error = std::move(*error)] { engine->fail(error); });
        }
        // Neither a value nor an error answers null.
        Json answer = value ? std::move(*value) : Json(nullptr);
        // On the main thread, a string or a small value is answered at once; a large one is turned
        // into text off the main thread, and only the answer is posted back.
        if (onMain && (answer.is_string() || !isLargeAnswer(answer))) {
            return engine->answer(AnswerText::of(std::move(answer)));
        }
        // AnswerText::of runs wherever writeOut runs, while the posted task's capture is built;
        // only engine->answer waits for the main thread.
        auto writeOut = [engine = std::move(engine), &queue, answer = std::move(answer)]() mutable {
            queue.post(
                [engine = std::move(engine), text = AnswerText::of(std::move(answer))]() mutable {
                    engine->answer(std::move(text));
                });
        };
        if (onMain) return work.async(std::move(writeOut));
        // Already off the main thread: the text is made here, and the answer alone is posted.
        writeOut();
    });
}

}  // namespace vx
