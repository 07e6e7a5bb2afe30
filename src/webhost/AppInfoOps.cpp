/*
 * Answers the page bridge's "caps" and "version" ops.
 */
#include "webhost/AppInfoOps.h"

#include "Version.h"
#include "webhost/AppContext.h"
#include "webhost/NativeCaps.h"
#include "webhost/WebViewController.h"

namespace vx {

void serveCaps(BridgeCall call) {
    const auto* windows = call.host.context().windows;
    // Without a window opener multiWindow is false; the native flags are merged in after it.
    Json caps{{"multiWindow", windows && windows->supportsMultipleWindows()}};
    caps.update(nativeCaps());
    call.reply.value(std::move(caps));
}

void serveVersion(BridgeCall call) {
    call.reply.value(kVersion);
}

}  // namespace vx
