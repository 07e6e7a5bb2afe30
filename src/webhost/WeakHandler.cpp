/*
 * Forwards bridge messages to the controller only while it still exists; the locked pointer keeps
 * the controller alive for the length of the call.
 */
#include "webhost/WeakHandler.h"

#include <utility>

#include "webhost/WebViewController.h"

namespace vx {

WeakHandler::WeakHandler(std::weak_ptr<WebViewController> target) : target_(std::move(target)) {}

void WeakHandler::operator()(ScriptMessage message, Reply reply) const {
    auto target = target_.lock();
    if (!target) {
        reply.error(kClosingError);
        return;
    }
    target->handleMessage(std::move(message), std::move(reply));
}

}  // namespace vx
