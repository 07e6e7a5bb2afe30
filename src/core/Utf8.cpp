/*
 * Checks and repairs UTF-8 with ICU's U8_NEXT, which gives a negative code point for an ill-formed
 * sequence. repairedUtf8 walks forEachUtf8Part and swaps each such part for U+FFFD. nulFreeText
 * repairs first, then replaces the NULs.
 */
#include "core/Utf8.h"

#include <cstring>

namespace vx {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t offset = 0;
    while (offset < length) {
        // Runs of ASCII, the bulk of most texts, eight bytes at a time.
        std::uint64_t word;
        while (length - offset >= sizeof word) {
            std::memcpy(&word, bytes + offset, sizeof word);
            // A set high bit means a non-ASCII byte somewhere in these eight. The byte-wise step
            // below then starts at the same offset.
            if (word & 0x8080808080808080ull) break;
            offset += sizeof word;
        }
        if (offset == length) break;
        UChar32 codePoint;
        U8_NEXT(bytes, offset, length, codePoint);
        if (codePoint < 0) return false;
    }
    return true;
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

std::string nulFreeText(std::string_view text) {
    std::string repaired = repairedUtf8(text);
    // Most text holds no NUL, so the repaired copy is returned as it is.
    if (repaired.find('\0') == std::string::npos) return repaired;
    std::string out;
    out.reserve(repaired.size() + 8);
    for (const char c : repaired) {
        if (c == '\0') {
            out += kReplacement;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vx
