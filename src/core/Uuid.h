#pragma once

#include <string>

namespace vx {

// A new random (version 4) UUID in its standard text form: upper-case hexadecimal in groups of
// 8-4-4-4-12 joined by hyphens.
std::string randomUuid();

}  // namespace vx
