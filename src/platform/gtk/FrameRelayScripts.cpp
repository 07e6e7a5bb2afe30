#include "platform/gtk/FrameRelayScripts.h"

#include "core/PageScripts.h"

namespace vx::frame_relay {

namespace {

// The events between the page world and the relay; their detail is always JSON text, the one
// kind of value that crosses between script worlds intact.
constexpr const char* kPostEvent = "__vxRelayPost";
constexpr const char* kReplyEvent = "__vxRelayReply";

}  // namespace

std::string pageShimScript(const std::vector<std::string>& names) {
    return composePageScript(page_scripts::kFrameRelayShim,
                             {{"names", names},
                              {"postEvent", kPostEvent},
                              {"replyEvent", kReplyEvent},
                              {"timeoutMs", kDeliveryTimeoutMs},
                              {"undeliveredError", kUndeliveredError}});
}

std::string relayScript() {
    return composePageScript(page_scripts::kFrameRelay, {{"postEvent", kPostEvent},
                                                         {"replyEvent", kReplyEvent},
                                                         {"handler", kHandler},
                                                         {"partLength", kPartLength}});
}

std::string worldFramerScript(const std::vector<std::string>& names) {
    return composePageScript(
        page_scripts::kWorldFramer,
        {{"names", names}, {"bodyKey", kWorldBodyKey}, {"frameKey", kWorldFrameKey}});
}

}  // namespace vx::frame_relay
