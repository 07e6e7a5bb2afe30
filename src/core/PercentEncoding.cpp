/*
 * Four encoders turn UTF-8 text into %XX escapes and differ only in what they keep. Three of them
 * share escapeBytesExcept with a byte predicate, while the alphanumeric one goes character by
 * character through forEachUtf8Part and Unicode general categories. Every encoder rejects invalid
 * UTF-8 before writing anything. Two decoders go the other way: percentDecode is lenient and
 * copies malformed escapes through, and percentDecodeUtf8 is strict and refuses both bad escapes
 * and decoded bytes that do not form UTF-8.
 */
#include "core/PercentEncoding.h"

#include <unicode/uchar.h>

#include "core/Utf8.h"

namespace vx {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// High half first, then low half: byte 233 gives "%E9", since 233 >> 4 is 14 and 233 & 15 is 9.
void appendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

bool isLetterMarkOrNumber(UChar32 codePoint) {
    return (U_GET_GC_MASK(codePoint) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isRecordKeyByte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

bool isUnreservedByte(unsigned char byte) {
    return isRecordKeyByte(byte) || byte == '.' || byte == '~';
}

// What a query value may keep as written: the URL query set less "&", "=" and "+".
bool isQueryValueByte(unsigned char byte) {
    if (isRecordKeyByte(byte)) return true;
    return byte != 0 && std::string_view(".~!$'()*,;:@/?").find(static_cast<char>(byte)) !=
                            std::string_view::npos;
}

std::optional<std::string> escapeBytesExcept(std::string_view utf8, bool (*keep)(unsigned char)) {
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
    // Three bytes per input byte is the worst case, reached when every byte is escaped.
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            out += c;
        } else {
            appendEscaped(out, byte);
        }
    }
    return out;
}

std::optional<unsigned char> hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<unsigned char>(digit - '0');
    if (digit >= 'a' && digit <= 'f') return static_cast<unsigned char>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F') return static_cast<unsigned char>(digit - 'A' + 10);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> percentEncodeAlphanumerics(std::string_view utf8) {
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    // A letter such as "é" is kept with both its bytes, while a space becomes "%20" and a
    // non-letter of several bytes escapes each of them.
    forEachUtf8Part(utf8, [&](std::string_view character, UChar32 codePoint) {
        if (isLetterMarkOrNumber(codePoint)) {
            out += character;
        } else {
            for (char byte : character) appendEscaped(out, static_cast<unsigned char>(byte));
        }
        return true;
    });
    return out;
}

std::optional<std::string> percentEncodeRecordKey(std::string_view utf8) {
    return escapeBytesExcept(utf8, isRecordKeyByte);
}

std::optional<std::string> percentEncodeQueryValue(std::string_view utf8) {
    return escapeBytesExcept(utf8, isQueryValueByte);
}

std::optional<std::string> percentEncodeUnreserved(std::string_view utf8) {
    return escapeBytesExcept(utf8, isUnreservedByte);
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a "%" within the last two characters, as in "a%4", is copied
        // as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            auto high = hexValue(text[i + 1]);
            auto low = hexValue(text[i + 2]);
            if (high && low) {
                // For "%2F", 2 << 4 | 15 is 47, the byte "/".
                out += static_cast<char>((*high << 4) | *low);
                // Together with the loop's ++i this steps past the whole escape, while "%zz" falls
                // through and copies only the "%".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<std::string> percentDecodeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A trailing "%" or "%4" leaves a digit missing and fails the whole text.
        auto high = i + 1 < text.size() ? hexValue(text[i + 1]) : std::nullopt;
        auto low = i + 2 < text.size() ? hexValue(text[i + 2]) : std::nullopt;
        if (!high || !low) return std::nullopt;
        out += static_cast<char>((*high << 4) | *low);
        i += 2;
    }
    // Escapes decode byte by byte, so validity is checked only at the end: "%C3%A9" passes, a lone
    // "%C3" does not.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace vx
