#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// True when `text` is well-formed UTF-8: no stray or overlong bytes, no surrogates, nothing above
// U+10FFFF.
bool isValidUtf8(std::string_view text);

// The bytes as UTF-8 text: every ill-formed sequence (each maximal ill-formed part) becomes
// U+FFFD, so damaged bytes still read as text.
std::string repairedUtf8(std::string_view bytes);

// The text whole as one C string: every NUL becomes U+FFFD, and so does every ill-formed part.
std::string nulFreeText(std::string_view text);

// Calls `visit(part, codePoint)` for each character of `text` and each maximal ill-formed part
// (whose code point is negative), in order, until it returns false; returns whether it never did.
template <typename Visit>
bool forEachUtf8Part(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t offset = 0;
    while (offset < length) {
        const std::size_t start = offset;
        UChar32 codePoint;
        U8_NEXT(bytes, offset, length, codePoint);
        if (!visit(text.substr(start, offset - start), codePoint)) return false;
    }
    return true;
}

}  // namespace vx
