#pragma once

#include <string>

#include "core/PageScripts.h"

namespace vx {

// Gives pages a working Fullscreen interface and tells the host through "vxFullscreen" (see
// src/pagescripts/page-fullscreen.js). Shared by both programs.
inline const std::string& pageFullscreenScript() {
    static const std::string text = composePageScript(page_scripts::kPageFullscreen);
    return text;
}

}  // namespace vx
