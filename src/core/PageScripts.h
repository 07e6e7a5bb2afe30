#pragma once

#include <string>
#include <string_view>

#include "EmbeddedPageScripts.h"
#include "core/Json.h"

namespace vx {

// The page scripts are the .js files of src/pagescripts, embedded at build time as
// page_scripts::k<Name>. Each is one function expression taking one parameter object; this
// gives the text a web view runs: that function called with `parameters`, written as JSON.
std::string composePageScript(std::string_view function, const Json& parameters = Json::object());

}  // namespace vx
