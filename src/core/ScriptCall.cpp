#include "core/ScriptCall.h"

#include <cmath>

namespace vx {

namespace {

bool writable(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            return std::isfinite(value.get<double>());
        case Json::value_t::binary:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& element : value) {
                if (!writable(element)) return false;
            }
            return true;
        default:
            return true;
    }
}

}  // namespace

std::string jsonLiteral(const Json& value) {
    if (!writable(value)) return "null";
    const auto text = compactJson(value);
    // Outside strings JSON text has no "/", so every one is inside a string and may be escaped.
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string scriptCall(std::string_view function, const std::vector<Json>& arguments) {
    const auto guard = function.substr(0, function.find('.'));
    std::string script = "window.";
    script.append(guard).append(" && window.").append(function).append("(");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) script += ", ";
        script += jsonLiteral(arguments[i]);
    }
    script += ")";
    return script;
}

}  // namespace vx
