#pragma once

#include "webhost/BridgeCall.h"

namespace vx {

// "caps": {"multiWindow"} and the native capability flags.
void serveCaps(BridgeCall call);

// "version": the program's version text.
void serveVersion(BridgeCall call);

}  // namespace vx
