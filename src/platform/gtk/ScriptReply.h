#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "core/Reply.h"

namespace vx {

class GlibMainQueue;

// A page call's reply over the engine's reply object, which it keeps referenced until answered.
// The engine is only ever answered on the main thread: an answer given (or a reply dropped) on
// another thread hops there first. A value is made in `context`, the context of the message.
// `page` expires when the web view goes: from then on, and once the main loop is over, answers
// are dropped before they reach the engine.
Reply makeScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, GlibMainQueue& queue,
                      std::weak_ptr<const bool> page);

}  // namespace vx
