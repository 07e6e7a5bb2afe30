#pragma once

namespace vx {

// The status bar look a page asks for; the values are the ones pages and restored state use.
enum class StatusBarStyle : int { lightContent = 1, darkContent = 3 };

}  // namespace vx
