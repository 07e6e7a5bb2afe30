#pragma once

#include <memory>

#include "core/Reply.h"
#include "platform/WebView.h"

namespace vx {

class WebViewController;

// The page bridge's message handler. The web view keeps it for as long as it likes, so it holds
// its controller only weakly and never keeps a closing window alive.
class WeakHandler {
public:
    static constexpr const char* kClosingError = "App is closing";

    explicit WeakHandler(std::weak_ptr<WebViewController> target);

    // Hands the message to the controller, or answers kClosingError when the controller is gone.
    void operator()(ScriptMessage message, Reply reply) const;

private:
    std::weak_ptr<WebViewController> target_;
};

}  // namespace vx
