/*
 * Shows a toast in a window, through its browser or through its page's Orb.
 */
#include "webhost/PageToast.h"

#include "core/ScriptCall.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

void showPageToast(AppContext& context, WebViewController* host, const std::string& text) {
    // Keeps the front controller alive until the call ends, since only a raw pointer to it is used
    // after this.
    std::shared_ptr<WebViewController> front;
    if (!host && context.frontmostWebViewController) {
        front = context.frontmostWebViewController();
        host = front.get();
    }
    if (!host) return;
    if (context.browser->isShown(*host)) {
        context.browser->toast(*host, text);
        return;
    }
    host->runScript(scriptCall("vxOrb.toast", {text}));
}

}  // namespace vx
