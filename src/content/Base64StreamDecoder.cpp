#include "content/Base64StreamDecoder.h"

#include <algorithm>
#include <iterator>

#include "core/Base64.h"

namespace vx {

std::optional<std::string> Base64StreamDecoder::decode(std::string_view piece, bool lastPiece) {
    std::remove_copy(piece.begin(), piece.end(), std::back_inserter(carry_), '\\');
    const std::size_t amount = lastPiece ? carry_.size() : carry_.size() / 4 * 4;
    if (amount == 0) return std::string();
    std::optional<std::string> bytes =
        base64::decodeLenient(std::string_view(carry_).substr(0, amount));
    carry_.erase(0, amount);
    return bytes;
}

}  // namespace vx
