#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "core/Reply.h"

namespace vx {

class GlibMainQueue;
class PartedTexts;
class WorkQueue;

// How an answer's value reaches the script that posted the message.
enum class ReplyForm {
    // As the value itself.
    Value,
    // For the frame relay: a text as itself, any other value as its JSON text, a long one in
    // parts that the relay pulls (see FrameRelayScripts.h), so that nothing is parsed on the
    // main thread and no single hand-over holds it for long.
    RelayText,
};

// A page call's reply over the engine's reply object, which it keeps referenced until answered.
// The engine is only ever answered on the main thread: an answer given (or a reply dropped) on
// another thread hops there first. A value is made in `context`, the context of the message.
// `page` expires when the web view goes: from then on, and once the main loop is over, answers
// are dropped before they reach the engine. Large values are written out as text on `work` (or
// on the thread that answers), so that the main thread only copies them. Long relayed answers
// wait in `parts` until pulled.
Reply makeScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, GlibMainQueue& queue,
                      std::weak_ptr<const bool> page, WorkQueue& work, ReplyForm form,
                      std::weak_ptr<PartedTexts> parts = {});

}  // namespace vx
