#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Json.h"

namespace vx {

class Pasteboard;

// What the Orb's "copy" puts on the clipboard, by the body's "kind" (default "text"):
//   "image"           the picture of "dataUrl" when it makes one; else the text "url" when there
//                     is one; else the clipboard stays as it was
//   "link", "page"    the text "url", else "pageUrl", else the empty text
//   anything else     the text "text", else the empty text
// A key that is not a text counts as missing.
void copyToPasteboard(Pasteboard& pasteboard, const Json& body);

// The bytes of a "data:" URL: the payload after the first comma, base64-decoded when the header
// ends with ";base64" (characters outside the alphabet skipped), else percent-decoded as UTF-8
// text. Nothing for another URL, one without a comma, or a payload that does not decode.
std::optional<std::string> dataFromDataURL(std::string_view text);

}  // namespace vx
