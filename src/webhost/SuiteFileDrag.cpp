/*
 * Tracks at most one drag token per window. begin stores a well-formed token and replaces any
 * earlier one, end clears it only when it names the stored drag, and takesKeys checks drop keys
 * against whichever token is stored.
 */
#include "webhost/SuiteFileDrag.h"

#include <algorithm>

namespace vx {

namespace {

constexpr std::size_t kTokenLength = 32;

}  // namespace

bool SuiteFileDrag::isToken(std::string_view text) {
    return text.size() == kTokenLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void SuiteFileDrag::begin(const std::string& token) {
    if (isToken(token)) token_ = token;
}

void SuiteFileDrag::end(const std::string& token) {
    if (token_ == token) token_.reset();
}

bool SuiteFileDrag::takesKeys(const std::vector<std::string>& keys) const {
    if (!token_ || keys.empty()) return false;
    const std::string prefix = *token_ + ":";
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
        // A key that is exactly "<token>:" is refused, because the record part after the colon
        // must not be empty.
        return key.size() > prefix.size() && key.starts_with(prefix);
    });
}

}  // namespace vx
