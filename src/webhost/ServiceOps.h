#pragma once

#include "webhost/BridgeCall.h"

namespace vx {

// The ops served elsewhere: each reads what the bridge reads itself and hands the call on, to this
// window's documents store or to the context's page services. The ops the bridge answers itself
// are in PageOps.h.

// "db": this window's documents store, with the sender app.
void serveDb(BridgeCall call);
void serveShare(BridgeCall call);
void serveSave(BridgeCall call);
// "pdf": slides to a PDF file.
void serveSlidesPdf(BridgeCall call);
// "printPdf": {b64 (required, strict base64), title (default "PDF")}; "No PDF to print" without
// PDF bytes.
void servePrintPdf(BridgeCall call);
// "print": {title, layout, margins, size}; the title falls back to the sender app's, then to
// "Document".
void servePrint(BridgeCall call);
void serveOrb(BridgeCall call);
void serveVideo(BridgeCall call);
// "files": acts that end with "Download" go to the downloads, every other act to the app files.
void serveFiles(BridgeCall call);
// "web": web blocks over the page.
void serveWebBlocks(BridgeCall call);
void serveAudience(BridgeCall call);

}  // namespace vx
