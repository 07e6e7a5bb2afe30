#include "content/Base64StreamDecoder.h"

#include <algorithm>

#include "core/Base64.h"

namespace vx {

std::optional<std::string> Base64StreamDecoder::decode(std::string_view piece, bool lastPiece) {
    // A piece without backslashes after whole groups, the usual one, is decoded where it lies;
    // otherwise it joins the unfinished group before it, in one copy.
    std::string_view text = piece;
    if (piece.find('\\') != std::string_view::npos) {
        carry_.reserve(carry_.size() + piece.size());
        for (std::size_t begin = 0; begin < piece.size();) {
            const std::size_t end = std::min(piece.find('\\', begin), piece.size());
            carry_.append(piece.substr(begin, end - begin));
            begin = end + 1;
        }
        text = carry_;
    } else if (!carry_.empty()) {
        carry_.append(piece);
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
