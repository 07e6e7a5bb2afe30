#pragma once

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

}  // namespace vx::base64
