#pragma once

#include "webhost/BridgeCall.h"

namespace vx {

// "statusBar": {style}. "dark" asks for dark content, anything else for light. Answers "ok".
void serveStatusBar(BridgeCall call);

// "immersive": {on}. Hides the window's bars while on (false unless a Boolean true), and tells the
// Orb to hide or show itself either way. Answers "ok".
void serveImmersive(BridgeCall call);

}  // namespace vx
