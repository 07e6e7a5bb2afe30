#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Decodes base64 text that arrives in pieces of any length: whole groups of four characters as
// they arrive, whatever is left with the last piece. Backslashes are dropped first, so a value
// written with escaped slashes ("\/") decodes like one without them.
class Base64StreamDecoder {
public:
    // The bytes decoded from this piece and the carry before it (possibly none); nothing when the
    // text does not decode.
    std::optional<std::string> decode(std::string_view piece, bool lastPiece);

private:
    std::string carry_;
};

}  // namespace vx
