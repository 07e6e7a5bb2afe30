#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Decodes base64 text that arrives in pieces of any length: whole groups of four characters as
// they arrive, whatever is left with the last piece. Characters that lenient decoding skips (the
// backslashes of escaped slashes "\/", line breaks) are dropped before groups are counted.
class Base64StreamDecoder {
public:
    // The bytes decoded from this piece and the carry before it (possibly none); nothing when the
    // text does not decode.
    std::optional<std::string> decode(std::string_view piece, bool lastPiece);

private:
    std::string carry_;
};

}  // namespace vx
