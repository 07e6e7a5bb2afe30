#pragma once

#include <span>
#include <string_view>

#include "core/Reply.h"
#include "platform/WebView.h"
#include "webhost/BridgeCall.h"

namespace vx {

class WebViewController;

// The page bridge "vx": checks a page's message, finds the app of the page that sent it and hands
// it to the op's server. Every message is answered exactly once. Main thread.
class PageBridge {
public:
    // The only frames the bridge serves: the suite's own pages.
    static constexpr const char* kSuiteOrigin = "vxoffice://app";
    static constexpr const char* kNotAllowedError = "Not allowed";

    struct Route {
        std::string_view op;
        void (*serve)(BridgeCall call);
    };

    // The op table, in the order an op is compared with its names; the first equal name serves.
    static std::span<const Route> routes();

    static void dispatch(WebViewController& controller, ScriptMessage message, Reply reply);
};

}  // namespace vx
