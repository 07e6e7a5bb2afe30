#pragma once

#include <functional>

namespace vx {

// Whether the program is the one the user works in: one of its windows has the keyboard focus.
class AppActivity {
public:
    virtual ~AppActivity() = default;
    virtual bool isActive() const = 0;
    // Called on the main thread with the new state once per change, after the focus has settled:
    // moving between the program's own windows is no change. Replaces the previous callback.
    virtual void setOnChanged(std::function<void(bool active)> changed) = 0;
};

}  // namespace vx
