#pragma once

#include "webhost/BridgeCall.h"

namespace vx {

// "docOpen": {id, name}. Records the document the page has open (none for an empty id), titles
// the window after it and updates the window's restoration activity. Answers "ok".
void serveDocOpen(BridgeCall call);

// "focusDoc": {app, id}. Brings forward another window that shows the document: "focused", or
// "no" when there is none (this window's own document included).
void serveFocusDoc(BridgeCall call);

// "openWindow": {app, id, find, new}. Opens a window on the document, the app's start page or the
// start page: "ok", or "unsupported" where there is only one window.
void serveOpenWindow(BridgeCall call);

}  // namespace vx
