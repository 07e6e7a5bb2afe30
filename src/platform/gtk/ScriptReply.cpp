#include "platform/gtk/ScriptReply.h"

#include <memory>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/JscJson.h"

namespace vx {

namespace {

class EngineReply {
public:
    EngineReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(GObjectPtr<JSCContext>::retain(context)) {}
    ~EngineReply() { webkit_script_message_reply_unref(reply_); }
    EngineReply(const EngineReply&) = delete;
    EngineReply& operator=(const EngineReply&) = delete;

    void answer(const std::optional<Json>& value, const std::optional<std::string>& error) {
        if (error) {
            webkit_script_message_reply_return_error_message(reply_, error->c_str());
            return;
        }
        JSCValue* converted = jscFromJson(context_.get(), value);
        webkit_script_message_reply_return_value(reply_, converted);
        g_object_unref(converted);
    }

private:
    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
};

}  // namespace

Reply makeScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, GlibMainQueue& queue,
                      std::weak_ptr<const bool> page) {
    auto engine = std::make_shared<EngineReply>(reply, context);
    // Runs on the main thread, where the web view goes: a page that is gone gets nothing.
    auto deliver = [engine, page = std::move(page), &queue](
                       const std::optional<Json>& value, const std::optional<std::string>& error) {
        if (page.expired() || queue.isShutDown()) return;
        engine->answer(value, error);
    };
    return Reply([deliver, &queue](std::optional<Json> value, std::optional<std::string> error) {
        if (queue.isMainThread()) {
            deliver(value, error);
            return;
        }
        queue.post([deliver, value = std::move(value), error = std::move(error)] {
            deliver(value, error);
        });
    });
}

}  // namespace vx
