#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"

namespace vx {

// A value as JSON text for a script argument: compact, "/" written as "\/", invalid UTF-8
// replaced by U+FFFD, and "null" for a value JSON cannot express (a number that is not finite,
// anywhere inside it, or binary data).
std::string jsonLiteral(const Json& value);

// The one way native code calls a page function: "window.F && window.F(arguments)", each argument
// written by jsonLiteral, so a page without F does nothing. For a member such as "vxOrb.listen"
// the guard is the object: "window.vxOrb && window.vxOrb.listen()".
std::string scriptCall(std::string_view function, const std::vector<Json>& arguments = {});

}  // namespace vx
