#pragma once

#include <optional>
#include <string>

#include "content/OfficeApp.h"
#include "core/Json.h"
#include "core/Reply.h"

namespace vx {

class WebViewController;

// One page bridge call on its way to whoever serves its op. A server that answers later keeps the
// reply and holds the controller weakly (controller.weak_from_this()).
struct BridgeCall {
    std::string op;
    Json body;  // an object with a text "op"
    Reply reply;
    WebViewController& controller;  // the controller the message came to
    // The app of the sending frame's page, else of the page the controller shows; may be none.
    std::optional<OfficeApp> senderApp;
};

}  // namespace vx
