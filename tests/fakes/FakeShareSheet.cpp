/*
 * Records each share request with its completion. answer settles only the newest sheet and throws
 * when there is none or it was already answered.
 */
#include "fakes/FakeShareSheet.h"

#include <stdexcept>
#include <utility>

namespace vx::test {

void FakeShareSheet::share(Window& parent, const std::filesystem::path& file, ShareAnchor anchor,
                           Done done) {
    sheets_.push_back(Sheet{&parent, file, anchor});
    answers_.push_back(std::move(done));
}

void FakeShareSheet::answer(Result<bool> outcome) {
    if (sheets_.empty() || sheets_.back().answered)
        throw std::logic_error("no share sheet is open");
    sheets_.back().answered = true;
    auto done = std::exchange(answers_.back(), nullptr);
    done(std::move(outcome));
}

}  // namespace vx::test
