#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::base64 {

std::string encode(std::string_view bytes);

// Standard alphabet with "=" padding; any character outside the alphabet is an error.
std::optional<std::string> decodeStrict(std::string_view text);

// Skips every character outside the alphabet (line breaks, blanks, escapes) before decoding.
// A last group of two or three characters needs no padding, so a stream decoded in slices may end
// with a short one. Nothing when what remains is not valid base64 (a length of 1 mod 4, padding in
// the middle, or padding that does not complete the last group).
std::optional<std::string> decodeLenient(std::string_view text);

// Appends what `decodeLenient` keeps of `text`: the alphabet and "=".
void appendDecodable(std::string& to, std::string_view text);

// How many characters of `text` are in the alphabet ("=" is not).
std::size_t alphabetLength(std::string_view text);

// The bytes that `alphabetLength` characters in the alphabet decode to, when they decode.
constexpr std::size_t decodedLength(std::size_t alphabetLength) {
    const std::size_t lastGroup = alphabetLength % 4;
    return alphabetLength / 4 * 3 + (lastGroup == 0 ? 0 : lastGroup - 1);
}

}  // namespace vx::base64
