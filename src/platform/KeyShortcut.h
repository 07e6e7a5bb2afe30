#pragma once

#include <string>

namespace vx {

// A key combination as this desktop writes it: a key name ("n", "Return", "F11") and the
// modifiers held with it.
struct KeyShortcut {
    std::string key;
    bool control = false;
    bool alt = false;
    bool shift = false;

    bool operator==(const KeyShortcut&) const = default;
};

}  // namespace vx
