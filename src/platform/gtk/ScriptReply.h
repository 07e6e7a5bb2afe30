#pragma once

#include <webkit/webkit.h>

#include "core/Reply.h"

namespace vx {

class GlibMainQueue;

// A page call's reply over the engine's reply object, which it keeps referenced until answered.
// The engine is only ever answered on the main thread: an answer given (or a reply dropped) on
// another thread hops there first. A value is made in `context`, the context of the message.
Reply makeScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, GlibMainQueue& queue);

}  // namespace vx
