#pragma once

#include <functional>
#include <string>

namespace vx {

// Hands an address of any scheme to the application the desktop has for it, without waiting for
// the application to start: the one way out beyond http(s), mailto and tel, for addresses the
// program chose itself, never a page's.
class AppLauncher {
public:
    virtual ~AppLauncher() = default;
    // `done` gets whether the desktop started an application for it (main thread).
    virtual void launch(const std::string& uri, std::function<void(bool launched)> done) = 0;
};

}  // namespace vx
