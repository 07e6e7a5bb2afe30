#include "core/Json.h"

namespace vx {

std::optional<std::string> stringMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto member = object.find(key);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

bool boolMember(const Json& object, std::string_view key, bool fallback) {
    if (!object.is_object()) return fallback;
    auto member = object.find(key);
    if (member == object.end() || !member->is_boolean()) return fallback;
    return member->get<bool>();
}

std::string compactJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The value of the escape "\uXXXX" at `at`, or -1 when there is none.
int escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The text with every escaped surrogate that is not half of a high-low pair written as
// "\uFFFD"; escapes are read in order, so an escaped backslash before "u" is left alone.
std::string withLoneSurrogatesReplaced(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out += text[i++];
            continue;
        }
        const int unit = escapedUnit(text, i);
        std::size_t length = unit < 0 ? 2 : 6;
        if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
            length = 12;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            out += "\\uFFFD";
            i += length;
            continue;
        }
        out += text.substr(i, length);
        i += length;
    }
    return out;
}

bool mayHoldEscapes(std::string_view text) {
    return text.find("\\u") != std::string_view::npos;
}

}  // namespace

bool isJsonText(std::string_view text) {
    // The parser takes a NUL byte for the end of the text and accepts "2\0..." whole; JSON text
    // never holds one.
    if (text.find('\0') != std::string_view::npos) return false;
    return Json::accept(text) ||
           (mayHoldEscapes(text) && Json::accept(withLoneSurrogatesReplaced(text)));
}

std::optional<Json> parseJson(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() && mayHoldEscapes(text)) {
        parsed = Json::parse(withLoneSurrogatesReplaced(text), nullptr, /*allow_exceptions=*/false);
    }
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace vx
