/*
 * Copies bytes into a new string, keeping ASCII and every well-formed UTF-8 sequence and writing
 * one U+FFFD for each maximal ill-formed part. classify gives a lead byte's sequence length and
 * the allowed range of its second byte. repairedUtf8 then checks each later byte against 80..BF.
 * It appends the whole sequence when every byte fits, and the replacement otherwise.
 */
#include "content/Utf8Repair.h"

#include <cstdint>

namespace vx {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    std::size_t length;  // 0: never starts a sequence
    std::uint8_t secondLow;
    std::uint8_t secondHigh;
};

// Well-formed UTF-8 (Unicode table 3-7): the range of the second byte depends on the first.
LeadByte classify(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string repairedUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        }
        LeadByte kind = classify(lead);
        // A byte that cannot lead a sequence counts as zero valid bytes, so the check loop is
        // skipped and the byte alone is replaced.
        std::size_t valid = kind.length == 0 ? 0 : 1;
        while (valid > 0 && valid < kind.length && i + valid < bytes.size()) {
            auto next = static_cast<std::uint8_t>(bytes[i + valid]);
            std::uint8_t low = valid == 1 ? kind.secondLow : 0x80;
            std::uint8_t high = valid == 1 ? kind.secondHigh : 0xBF;
            if (next < low || next > high) break;
            ++valid;
        }
        if (valid != 0 && valid == kind.length) {
            text.append(bytes.substr(i, valid));
        } else {
            text += kReplacement;
        }
        // After a break, the valid prefix is replaced as one part, and scanning resumes at the
        // byte that broke it, which may start a sequence itself. For E2 82 41, valid reaches 2,
        // one U+FFFD is written, and 41 is then read as ASCII. A truncated sequence at the end is
        // handled the same way.
        i += valid == 0 ? 1 : valid;
    }
    return text;
}

}  // namespace vx
