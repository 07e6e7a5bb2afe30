#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vx {

// The number of user-perceived characters (extended grapheme clusters); nothing for invalid UTF-8.
std::optional<std::size_t> graphemeCount(std::string_view utf8);

}  // namespace vx
