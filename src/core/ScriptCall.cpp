/*
 * Builds the JavaScript text that native code runs in a page: jsonLiteral turns a Json value into
 * a JSON literal, and scriptCall wraps such literals in a call guarded by the page object.
 * writable walks the whole value first, so one non-finite number or binary piece anywhere makes
 * the entire literal "null". appendLiteral then writes the value, copying plain strings directly
 * and handing other strings and scalars to compactJson, and every "/" in what it writes is
 * escaped.
 */
#include "core/ScriptCall.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vx {

namespace {

// Recursive over arrays and objects; integers, strings, booleans and null fall to the default and
// are always writable.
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

// Printable ASCII other than the characters JSON escapes: written as it is ("/" aside).
bool plainCharacter(char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

// Appends `text` with every "/" escaped, a run of other characters at a time.
void appendEscaped(std::string& out, std::string_view text) {
    // Each "/" grows by one character, so this reserves exactly the final size.
    out.reserve(out.size() + text.size() + std::count(text.begin(), text.end(), '/'));
    std::size_t from = 0;
    // For "a/b" this appends "a" and "\/", and the final append adds "b", giving "a\/b".
    for (auto at = text.find('/'); at != std::string_view::npos; at = text.find('/', from)) {
        out.append(text.substr(from, at - from)).append("\\/");
        from = at + 1;
    }
    out.append(text.substr(from));
}

// Writes `value` as jsonLiteral does. Strings of plain characters (a dropped file's base64 among
// them) are copied without compactJson's character-by-character escaping and checking.
void appendLiteral(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            // Plain characters need no JSON escape apart from "/", so only the quotes are added
            // here.
            if (std::all_of(text.begin(), text.end(), plainCharacter)) {
                out += '"';
                appendEscaped(out, text);
                out += '"';
            } else {
                // compactJson's text already carries its quotes and escapes, and only "/" is left
                // to escape.
                appendEscaped(out, compactJson(value));
            }
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                appendLiteral(out, element);
            }
            out += ']';
            return;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                // Keys take the string path too, so a "/" in a key is escaped like one in a value.
                appendLiteral(out, Json(key));
                out += ':';
                appendLiteral(out, member);
            }
            out += '}';
            return;
        }
        default:
            appendEscaped(out, compactJson(value));
    }
}

}  // namespace

std::string jsonLiteral(const Json& value) {
    if (!writable(value)) return "null";
    std::string literal;
    appendLiteral(literal, value);
    return literal;
}

std::string scriptCall(std::string_view function, const std::vector<Json>& arguments) {
    // "vxOrb.listen" gives "vxOrb"; a name with no "." gives the whole name, so "f" becomes
    // "window.f && window.f(...)".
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
