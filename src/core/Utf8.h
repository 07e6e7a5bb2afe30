#pragma once

#include <string_view>

namespace vx {

// True when `text` is well-formed UTF-8: no stray or overlong bytes, no surrogates, nothing above
// U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace vx
