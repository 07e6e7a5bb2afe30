#pragma once

#include "webhost/BridgeCall.h"

namespace vx {

// The ops over the files opened from outside that wait for their app's page. They read and cut
// the context's `pendingIncoming`.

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
