#pragma once

#include <string_view>

namespace vx {

inline constexpr std::string_view kPlainTextUtf8 = "text/plain; charset=utf-8";

// The content type of a file extension (no dot, any case); "application/octet-stream" for any
// extension the table does not know, the empty one included.
std::string_view mimeType(std::string_view extension);

// Files from outside that a page could otherwise run as markup: served as plain text.
bool isPlainTextIncoming(std::string_view extension);
// Kept downloads that could otherwise run as markup or script: served as plain text.
bool isPlainTextDownload(std::string_view extension);

}  // namespace vx
