#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

using Json = nlohmann::json;

// The member as text, or nothing when it is missing or of another type.
std::optional<std::string> stringMember(const Json& object, std::string_view key);

// The member as a Boolean, or `fallback` when it is missing or of another type.
bool boolMember(const Json& object, std::string_view key, bool fallback = false);

// Compact JSON text (no whitespace). Invalid UTF-8 in strings is replaced, never thrown.
std::string compactJson(const Json& value);

// Parses JSON text; nothing on a syntax error. An escaped lone UTF-16 surrogate ("\ud800" without
// its pair), which a page's JSON.stringify writes for a string that holds one, reads as U+FFFD
// rather than failing the whole text.
std::optional<Json> parseJson(std::string_view text);

// Whether parseJson reads `text`.
bool isJsonText(std::string_view text);

}  // namespace vx
