#pragma once

#include "platform/AppLauncher.h"

namespace vx {

// The desktop's default application for an address, through GIO. Main thread only.
class GtkAppLauncher final : public AppLauncher {
public:
    void launch(const std::string& uri, std::function<void(bool launched)> done) override;
};

}  // namespace vx
