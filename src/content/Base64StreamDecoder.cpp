#include "content/Base64StreamDecoder.h"

#include "core/Base64.h"

namespace vx {

std::optional<std::string> Base64StreamDecoder::decode(std::string_view piece, bool lastPiece) {
    // A piece of alphabet characters alone after whole groups, the usual one, is decoded where
    // it lies; otherwise what decoding keeps of it joins the unfinished group before it, so groups
    // are counted in kept characters wherever the pieces were cut.
    std::string_view text = piece;
    if (!carry_.empty() || base64::alphabetLength(piece) != piece.size()) {
        base64::appendDecodable(carry_, piece);
        text = carry_;
    }
    const std::size_t amount = lastPiece ? text.size() : text.size() / 4 * 4;
    std::optional<std::string> bytes =
        amount == 0 ? std::string() : base64::decodeLenient(text.substr(0, amount));
    // Built before it replaces the carry it may be a view of.
    carry_ = std::string(text.substr(amount));
    return bytes;
}

}  // namespace vx
