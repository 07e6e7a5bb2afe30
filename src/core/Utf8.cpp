#include "core/Utf8.h"

namespace vx {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool isValidUtf8(std::string_view text) {
    return forEachUtf8Part(text,
                           [](std::string_view, UChar32 codePoint) { return codePoint >= 0; });
}

std::string repairedUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    forEachUtf8Part(bytes, [&](std::string_view part, UChar32 codePoint) {
        text += codePoint >= 0 ? part : kReplacement;
        return true;
    });
    return text;
}

}  // namespace vx
