#include "webhost/PageLookOps.h"

#include "webhost/WebViewController.h"

namespace vx {

void serveStatusBar(BridgeCall call) {
    const auto style = stringMember(call.body, "style") == "dark" ? StatusBarStyle::darkContent
                                                                  : StatusBarStyle::lightContent;
    // The desktop draws no status bar: the style is kept for the page host's state alone.
    call.host.setStatusStyle(style);
    call.reply.value("ok");
}

void serveImmersive(BridgeCall call) {
    const bool on = boolMember(call.body, "on", false);
    call.host.setImmersive(on);
    call.host.runScript(std::string("window.vxOrb && window.vxOrb.setHidden(") +
                        (on ? "true" : "false") + ")");
    call.reply.value("ok");
}

}  // namespace vx
