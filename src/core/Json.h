#pragma once

#include <cstddef>
#include <filesystem>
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

// The deepest nesting of arrays and objects that parseJson reads. Copying, comparing and writing a
// value recurse once per level, so a deeper value from a file, a page or a pipe could exhaust the
// stack; no record of the suite comes near this.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses JSON text from outside (files, pages, the line protocol, HTTP bodies): the one way such
// text becomes a value. Nothing on a syntax error, and nothing for a value nested deeper than
// kMaxJsonDepth, so no value this program holds is deeper. An escaped lone UTF-16 surrogate
// ("\ud800" without its pair), which a page's JSON.stringify writes for a string that holds one,
// reads as U+FFFD rather than failing the whole text.
std::optional<Json> parseJson(std::string_view text);

// Whether parseJson reads `text`.
bool isJsonText(std::string_view text);

// The JSON object a state file of the program holds (settings, scenes), or nothing when there is
// no file or it cannot be read. A file that is there but does not parse as an object is set aside
// first (setAsideDamagedFile), so the defaults written next never replace what it held.
std::optional<Json> readStateFile(const std::filesystem::path& file);

}  // namespace vx
