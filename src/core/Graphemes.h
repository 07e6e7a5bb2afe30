#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vx {

// The number of user-perceived characters (extended grapheme clusters); nothing for invalid UTF-8.
std::optional<std::size_t> graphemeCount(std::string_view utf8);
// The first `count` user-perceived characters of the text (all of it when it has fewer); nothing
// for invalid UTF-8.
std::optional<std::string_view> graphemePrefix(std::string_view utf8, std::size_t count);
// The longest run of whole user-perceived characters from the start that takes at most
// `maxBytes` bytes; nothing for invalid UTF-8.
std::optional<std::string_view> graphemePrefixWithin(std::string_view utf8, std::size_t maxBytes);

}  // namespace vx
