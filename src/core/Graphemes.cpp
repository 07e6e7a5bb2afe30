#include "core/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>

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

}  // namespace

std::optional<std::size_t> graphemeCount(std::string_view utf8) {
    // ICU would read invalid bytes as U+FFFD; such text is refused instead.
    if (!isValidUtf8(utf8)) return std::nullopt;
    if (utf8.empty()) return 0;
    icu::BreakIterator* iterator = characterIterator();
    if (iterator == nullptr) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    if (U_FAILURE(status)) return std::nullopt;
    iterator->setText(text.get(), status);
    if (U_FAILURE(status)) return std::nullopt;

    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) ++count;
    // The iterator keeps a shallow clone of the text; point it away before the text closes.
    iterator->setText(icu::UnicodeString());
    return count;
}

}  // namespace vx
