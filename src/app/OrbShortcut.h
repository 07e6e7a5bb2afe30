#pragma once

#include "app/SuiteKey.h"

namespace vx {

// The key of the Orb's "Command…" item. Command+K until the Orb settings can change it.
inline SuiteKey orbShortcut() {
    return SuiteKey::commandKey("k");
}

}  // namespace vx
