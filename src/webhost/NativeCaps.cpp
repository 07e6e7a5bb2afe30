/*
 * Builds the same fixed three-member object on every call.
 */
#include "webhost/NativeCaps.h"

namespace vx {

Json nativeCaps() {
    return Json{{"orb", true}, {"video", true}, {"browser", true}};
}

}  // namespace vx
