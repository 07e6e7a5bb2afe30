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

// Escapes a value for a URL's query or fragment: every byte is escaped except ASCII letters,
// digits and - . _ ~ ! $ ' ( ) * , ; : @ / ?. "&", "=" and "+" are escaped too, so a value
// keeps them rather than splitting into items or turning "+" into a space. Nothing for text that
// is not valid UTF-8.
std::optional<std::string> percentEncodeQueryValue(std::string_view utf8);

// Escapes every byte outside the URL's unreserved set (ASCII letters, digits and - . _ ~), so
// a search text keeps "+", "&" and "=" as typed. Nothing for text that is not valid UTF-8.
std::optional<std::string> percentEncodeUnreserved(std::string_view utf8);

// Decodes %XX escapes; malformed escapes are kept as they stand.
std::string percentDecode(std::string_view text);

// Decodes %XX escapes as a URL's text: nothing for a "%" not followed by two hex digits, or when
// the decoded bytes are not valid UTF-8.
std::optional<std::string> percentDecodeUtf8(std::string_view text);

}  // namespace vx
