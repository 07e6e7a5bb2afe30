#include "core/Json.h"

#include "core/Files.h"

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

// Reads JSON text event by event into `Inner`, refusing a container that opens deeper than
// kMaxJsonDepth: the parser itself keeps no stack of its own, but copying, comparing and writing a
// value recurse once per level, so a value nested a million levels deep would end the process.
template <typename Inner>
class DepthBoundReader {
public:
    explicit DepthBoundReader(Inner& inner) : inner_(inner) {}

    bool null() { return inner_.null(); }
    bool boolean(bool value) { return inner_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return inner_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return inner_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return inner_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return inner_.string(value); }
    bool binary(Json::binary_t& value) { return inner_.binary(value); }
    bool key(Json::string_t& value) { return inner_.key(value); }
    bool start_object(std::size_t size) { return enter() && inner_.start_object(size); }
    bool end_object() {
        --depth_;
        return inner_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && inner_.start_array(size); }
    bool end_array() {
        --depth_;
        return inner_.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    bool enter() { return ++depth_ <= kMaxJsonDepth; }

    Inner& inner_;
    std::size_t depth_ = 0;
};

// Takes every event and keeps nothing: for telling whether a text reads.
struct AcceptingReader {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool key(Json::string_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
};

bool readsWithinDepth(std::string_view text) {
    AcceptingReader accepting;
    DepthBoundReader reader(accepting);
    return Json::sax_parse(text, &reader);
}

std::optional<Json> parseWithinDepth(std::string_view text) {
    Json parsed;
    nlohmann::detail::json_sax_dom_parser<Json> builder(parsed, /*allow_exceptions=*/false);
    DepthBoundReader reader(builder);
    if (!Json::sax_parse(text, &reader)) return std::nullopt;
    return parsed;
}

}  // namespace

bool isJsonText(std::string_view text) {
    // The parser takes a NUL byte for the end of the text and accepts "2\0..." whole; JSON text
    // never holds one.
    if (text.find('\0') != std::string_view::npos) return false;
    return readsWithinDepth(text) ||
           (mayHoldEscapes(text) && readsWithinDepth(withLoneSurrogatesReplaced(text)));
}

std::optional<Json> parseJson(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    std::optional<Json> parsed = parseWithinDepth(text);
    if (!parsed && mayHoldEscapes(text))
        parsed = parseWithinDepth(withLoneSurrogatesReplaced(text));
    return parsed;
}

std::optional<Json> readStateFile(const std::filesystem::path& file) {
    const auto text = readWholeFile(file);
    if (!text) return std::nullopt;
    auto parsed = parseJson(*text);
    if (parsed && parsed->is_object()) return parsed;
    setAsideDamagedFile(file);
    return std::nullopt;
}

}  // namespace vx
