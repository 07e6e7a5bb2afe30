#pragma once

#include <string>
#include <string_view>

namespace vx {

// The bytes as UTF-8 text: every ill-formed sequence (each maximal ill-formed part) becomes
// U+FFFD, so a damaged file still reads as text.
std::string repairedUtf8(std::string_view bytes);

}  // namespace vx
