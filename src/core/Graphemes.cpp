#include "core/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>
#include <utility>

#include "core/Utf8.h"

namespace vx {

namespace {

// Making a break iterator loads rules; each thread keeps one.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Walks the cluster boundaries of valid UTF-8 text, at most `limit` of them and none past
// `maxBytes`; gives the count and the byte offset of the last boundary reached.
std::optional<std::pair<std::size_t, std::size_t>> walkClusters(
    std::string_view utf8, std::size_t limit,
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) {
    // ICU would read invalid bytes as U+FFFD; such text is refused instead.
    if (!isValidUtf8(utf8)) return std::nullopt;
    if (utf8.empty() || limit == 0) return std::pair<std::size_t, std::size_t>{0, 0};
    icu::BreakIterator* iterator = characterIterator();
    if (iterator == nullptr) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    if (U_FAILURE(status)) return std::nullopt;
    iterator->setText(text.get(), status);
    if (U_FAILURE(status)) return std::nullopt;

    std::size_t count = 0;
    std::size_t offset = 0;
    iterator->first();
    for (int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE;
         boundary = iterator->next()) {
        // Over UTF-8 text the boundaries are byte offsets.
        if (static_cast<std::size_t>(boundary) > maxBytes) break;
        offset = static_cast<std::size_t>(boundary);
        if (++count == limit) break;
    }
    // The iterator keeps a shallow clone of the text; point it away before the text closes.
    iterator->setText(icu::UnicodeString());
    return std::pair{count, offset};
}

}  // namespace

std::optional<std::size_t> graphemeCount(std::string_view utf8) {
    auto walked = walkClusters(utf8, std::numeric_limits<std::size_t>::max());
    if (!walked) return std::nullopt;
    return walked->first;
}

std::optional<std::string_view> graphemePrefix(std::string_view utf8, std::size_t count) {
    auto walked = walkClusters(utf8, count);
    if (!walked) return std::nullopt;
    return utf8.substr(0, walked->second);
}

std::optional<std::string_view> graphemePrefixWithin(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) {
        if (!isValidUtf8(utf8)) return std::nullopt;
        return utf8;
    }
    auto walked = walkClusters(utf8, std::numeric_limits<std::size_t>::max(), maxBytes);
    if (!walked) return std::nullopt;
    return utf8.substr(0, walked->second);
}

}  // namespace vx
