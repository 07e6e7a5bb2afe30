#pragma once

#include <string_view>

namespace vx {

// Gives pages a working Fullscreen interface and tells the host through "vxFullscreen".
// Shared by both programs. Empty until the page full-screen work fills it in.
inline constexpr std::string_view kPageFullscreenScript = "";

}  // namespace vx
