#pragma once

#include "webhost/BridgeCall.h"

namespace vx {

// "openUrl": {url}. http and https addresses open in this window's browser, mailto addresses go
// to the desktop; any other scheme (also in other letter case) does nothing. Answers "ok".
void serveOpenUrl(BridgeCall call);

// "update": {act, url}. The act "install" sends the user to a download link, only one inside the
// download page, and answers {"ok": true}; every other act goes to the update check.
void serveUpdate(BridgeCall call);

}  // namespace vx
