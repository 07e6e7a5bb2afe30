/*
 * Checks a raw key against the key rule and keeps both its text and its percent-encoded form, from
 * which the record and part file names are built. Length is counted in graphemes. The encoded
 * length is then checked against the longest name the key can ever appear in.
 */
#include "content/RecordKey.h"

#include "core/Graphemes.h"
#include "core/PercentEncoding.h"

namespace vx {

namespace {

constexpr std::string_view kRecordExtension = ".json";
constexpr std::string_view kPartExtension = ".part";

// The longest name made from an encoded key is its part file's name.
constexpr std::size_t kLongestSuffixBytes =
    kRecordExtension.size() + 1 + RecordKey::kStoreTokenLength + kPartExtension.size();

}  // namespace

RecordKey::RecordKey(std::string text, std::string encoded)
    : text_(std::move(text)), encoded_(std::move(encoded)) {}

std::optional<RecordKey> RecordKey::make(std::string_view key) {
    auto characters = graphemeCount(key);
    if (!characters || *characters < 1 || *characters > kMaxCharacters) return std::nullopt;
    auto encoded = percentEncodeRecordKey(key);
    if (!encoded || encoded->empty()) return std::nullopt;
    // The suffix is 5 bytes for ".json", 1 for the dot, 16 for the token and 5 for ".part", 27 in
    // all, so an encoded key may be at most 228 bytes.
    if (encoded->size() + kLongestSuffixBytes > kMaxFileNameBytes) return std::nullopt;
    return RecordKey(std::string(key), std::move(*encoded));
}

std::string RecordKey::fileName() const {
    return encoded_ + std::string(kRecordExtension);
}

std::string RecordKey::partFileName(std::string_view storeToken) const {
    return fileName() + "." + std::string(storeToken) + std::string(kPartExtension);
}

}  // namespace vx
