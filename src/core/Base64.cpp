#include "core/Base64.h"

#include <array>

namespace vx::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kNotInAlphabet = -1;

constexpr std::array<std::int8_t, 256> makeSextets() {
    std::array<std::int8_t, 256> sextets{};
    for (auto& value : sextets) value = kNotInAlphabet;
    for (int i = 0; i < 64; ++i) sextets[static_cast<unsigned char>(kAlphabet[i])] = i;
    return sextets;
}

constexpr std::array<std::int8_t, 256> kSextets = makeSextets();

std::int8_t sextetOf(char c) {
    return kSextets[static_cast<unsigned char>(c)];
}

// Decodes alphabet characters followed by at most two "=". A last group of two or three
// characters needs no padding; padding, when present, must complete the last group.
std::optional<std::string> decodeClean(std::string_view text) {
    std::size_t dataLength = text.size();
    while (dataLength > 0 && text[dataLength - 1] == '=') --dataLength;
    const std::size_t padding = text.size() - dataLength;
    const std::size_t lastGroup = dataLength % 4;
    if (lastGroup == 1) return std::nullopt;
    if (padding > 0 && (lastGroup == 0 || lastGroup + padding != 4)) return std::nullopt;

    // Whole groups of four become three bytes each, written into a buffer sized once.
    std::string bytes(decodedLength(dataLength), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const std::size_t wholeEnd = dataLength - lastGroup;
    for (std::size_t i = 0; i < wholeEnd; i += 4, out += 3) {
        const std::int32_t a = kSextets[in[i]];
        const std::int32_t b = kSextets[in[i + 1]];
        const std::int32_t c = kSextets[in[i + 2]];
        const std::int32_t d = kSextets[in[i + 3]];
        // Every entry outside the alphabet is negative, "=" before the end too.
        if ((a | b | c | d) < 0) return std::nullopt;
        const auto group = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        out[0] = static_cast<unsigned char>(group >> 16);
        out[1] = static_cast<unsigned char>(group >> 8);
        out[2] = static_cast<unsigned char>(group);
    }
    if (lastGroup > 0) {
        std::uint32_t group = 0;
        for (std::size_t i = wholeEnd; i < dataLength; ++i) {
            const std::int8_t sextet = kSextets[in[i]];
            if (sextet == kNotInAlphabet) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(sextet);
        }
        // Two characters hold one byte (and four spare bits), three hold two (and two).
        if (lastGroup == 2) {
            out[0] = static_cast<unsigned char>(group >> 4);
        } else {
            out[0] = static_cast<unsigned char>(group >> 10);
            out[1] = static_cast<unsigned char>(group >> 2);
        }
    }
    return bytes;
}

}  // namespace

std::string encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                    static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> decodeStrict(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    return decodeClean(text);
}

std::optional<std::string> decodeLenient(std::string_view text) {
    // Text with nothing to skip, the usual case, decodes as it is without a filtered copy: the
    // clean decode fails on any character it would have skipped.
    if (std::optional<std::string> bytes = decodeClean(text)) return bytes;
    std::string kept;
    appendDecodable(kept, text);
    return decodeClean(kept);
}

void appendDecodable(std::string& to, std::string_view text) {
    const std::size_t start = to.size();
    to.resize(start + text.size());
    char* out = to.data() + start;
    for (const char c : text) {
        *out = c;
        out += static_cast<std::ptrdiff_t>(c == '=' || sextetOf(c) != kNotInAlphabet);
    }
    to.resize(static_cast<std::size_t>(out - to.data()));
}

std::size_t alphabetLength(std::string_view text) {
    // Ranges rather than the table, so the count runs many characters at a time.
    std::size_t count = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const auto letter = static_cast<unsigned char>((byte | 0x20) - 'a');
        const auto digit = static_cast<unsigned char>(byte - '0');
        count +=
            static_cast<std::size_t>((letter < 26) | (digit < 10) | (byte == '+') | (byte == '/'));
    }
    return count;
}

}  // namespace vx::base64
