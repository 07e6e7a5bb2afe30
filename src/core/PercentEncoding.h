#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Escapes every character that is not a letter, mark or number (any script, by Unicode category)
// as %XX of its UTF-8 bytes, upper-case hex. Nothing for text that is not valid UTF-8.
std::optional<std::string> percentEncodeAlphanumerics(std::string_view utf8);

// Escapes every byte except ASCII letters, digits, "-" and "_" (the record-key file name rule).
// Nothing for text that is not valid UTF-8.
std::optional<std::string> percentEncodeRecordKey(std::string_view utf8);

// Decodes %XX escapes; malformed escapes are kept as they stand.
std::string percentDecode(std::string_view text);

}  // namespace vx
