/*
 * Serves the pending-file ops and the open picker through the call's host, reading and cutting the
 * context's shared pending list. Each answers at once.
 */
#include "webhost/PendingFileOps.h"

#include "webhost/AppContext.h"
#include "webhost/PendingIncoming.h"
#include "webhost/WebViewController.h"

namespace vx {

void servePendingFiles(BridgeCall call) {
    const auto& pending = call.host.context().pendingIncoming;
    call.reply.value(compactJson(Json(pendingFiles(pending, call.senderApp))));
}

void serveClearPending(BridgeCall call) {
    auto& pending = call.host.context().pendingIncoming;
    if (call.senderApp) {
        removePending(pending, *call.senderApp);
    } else {
        pending.clear();
    }
    call.reply.value(pending.size());
}

void serveNextPending(BridgeCall call) {
    auto& pending = call.host.context().pendingIncoming;
    const auto nextApp = pending.empty() ? std::nullopt : appOfPendingItem(pending.front());
    // A first record of another app reloads this window with that app's page and keeps the list;
    // otherwise the list is emptied.
    if (nextApp && nextApp != call.senderApp) {
        call.host.load(appPagePath(*nextApp));
    } else {
        pending.clear();
    }
    call.reply.value("ok");
}

void servePickFile(BridgeCall call) {
    call.host.presentOpenPicker();
    call.reply.value("ok");
}

}  // namespace vx
