#pragma once

#include <string>
#include <string_view>

#include "content/OfficeApp.h"

namespace vx {

// A file name that is safe on every desktop: backslash, "/", ":", "*", "?", the double quote,
// "<", ">", "|", every line break and every control character becomes "_" (one each), then
// blanks and tabs are trimmed at both ends; `fallback` when nothing is left. Bytes that are not
// UTF-8 become U+FFFD, so the name can always be written to a page.
std::string safeFileName(std::string_view name, std::string_view fallback);

// The name a file of `app` gets when its own name has nothing left: "Document.docx", ...
std::string_view defaultFileName(OfficeApp app);

}  // namespace vx
