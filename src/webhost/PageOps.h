#pragma once

#include "webhost/BridgeCall.h"

namespace vx {

// The ops the bridge answers itself, from the window and the application it belongs to; the ops
// it hands on to a store or a service are in ServiceOps.h.

// --- The application ---------------------------------------------------------------------------

// "caps": {"multiWindow"} and what the native side offers the pages beyond the bridge's own ops:
// {"orb", "video", "browser"}, each true.
void serveCaps(BridgeCall call);

// "version": the program's version text.
void serveVersion(BridgeCall call);

// --- The page's look ---------------------------------------------------------------------------

// "statusBar": {style}. "dark" asks for dark content, anything else for light. Answers "ok".
void serveStatusBar(BridgeCall call);

// "immersive": {on}. Hides the window's bars while on (false unless a Boolean true), and tells the
// Orb to hide or show itself either way. Answers "ok".
void serveImmersive(BridgeCall call);

// --- Links -------------------------------------------------------------------------------------

// "openUrl": {url}. http and https addresses open in this window's browser, mailto addresses go
// to the desktop; any other scheme (also in other letter case) does nothing. Answers "ok".
void serveOpenUrl(BridgeCall call);

// "fileDrag": {token, ended}. The page began (ended false or missing) or ended a drag of its
// documents named `token` (SuiteFileDrag); drops of it on the panels' site pages are taken only
// in between. Answers "ok", after an end once the drops reported before it have arrived.
void serveFileDrag(BridgeCall call);

// "update": {act, url}. The act "install" sends the user to a download link, only one inside the
// download page, and answers {"ok": true}; every other act goes to the update check.
void serveUpdate(BridgeCall call);

// --- Documents and their windows ---------------------------------------------------------------

// "docOpen": {id, name}. Records the document the page has open (none for an empty id), titles
// the window after it and updates the window's restoration activity. Answers "ok".
void serveDocOpen(BridgeCall call);

// "focusDoc": {app, id}. Brings forward another window that shows the document: "focused", or
// "no" when there is none (this window's own document included).
void serveFocusDoc(BridgeCall call);

// "openWindow": {app, id, find, new}. Opens a window on the document, the app's start page or the
// start page: "ok", or "unsupported" where there is only one window.
void serveOpenWindow(BridgeCall call);

// --- Files opened from outside -----------------------------------------------------------------
// They wait for their app's page in the context's `pendingIncoming`, which these read and cut.

// "pendingFiles": the sender app's records as compact JSON text ("[]" without a sender app).
void servePendingFiles(BridgeCall call);

// "clearPending": drops the sender app's records (every record without a sender app) and answers
// how many are left.
void serveClearPending(BridgeCall call);

// "nextPending": loads the page of the first record's app when that is another app than the
// sender's, and keeps the list; otherwise empties it. Answers "ok".
void serveNextPending(BridgeCall call);

// "pickFile": shows the open picker and answers "ok" at once.
void servePickFile(BridgeCall call);

}  // namespace vx
