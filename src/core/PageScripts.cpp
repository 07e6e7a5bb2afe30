#include "core/PageScripts.h"

namespace vx {

std::string composePageScript(std::string_view function, const Json& parameters) {
    // The line break keeps a line comment at the end of the file from swallowing the call.
    std::string arguments = compactJson(parameters);
    std::string script;
    script.reserve(function.size() + arguments.size() + 8);
    script.append("(").append(function).append("\n)(").append(arguments).append(");\n");
    return script;
}

}  // namespace vx
