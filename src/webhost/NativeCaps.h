#pragma once

#include "core/Json.h"

namespace vx {

// What the native side offers the pages beyond the bridge's own ops: {"orb", "video", "browser"},
// each true.
Json nativeCaps();

}  // namespace vx
