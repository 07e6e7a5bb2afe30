#include "fakes/FakeDialogs.h"

#include <stdexcept>
#include <utility>

namespace vx::test {

void FakeDialogs::alert(Window& parent, const std::string& message, std::function<void()> done) {
    show(Dialog{Kind::alert, &parent, message, std::nullopt},
         [done = std::move(done)](bool, const std::optional<std::string>&) { done(); });
}

void FakeDialogs::confirm(Window& parent, const std::string& message,
                          std::function<void(bool)> done) {
    show(Dialog{Kind::confirm, &parent, message, std::nullopt},
         [done = std::move(done)](bool ok, const std::optional<std::string>&) { done(ok); });
}

void FakeDialogs::prompt(Window& parent, const std::string& message, const std::string& defaultText,
                         std::function<void(std::optional<std::string>)> done) {
    show(Dialog{Kind::prompt, &parent, message, defaultText},
         [done = std::move(done)](bool ok, const std::optional<std::string>& field) {
             done(ok ? field : std::nullopt);
         });
}

std::size_t FakeDialogs::openCount() const {
    std::size_t open = 0;
    for (const auto& dialog : shown_) open += dialog.answered ? 0 : 1;
    return open;
}

void FakeDialogs::typeInField(std::string text) {
    auto& dialog = shown_.at(newestOpen());
    if (dialog.kind != Kind::prompt) throw std::logic_error("the newest dialog has no text field");
    dialog.field = std::move(text);
}

void FakeDialogs::pressOk() {
    press(true);
}

void FakeDialogs::pressCancel() {
    press(false);
}

void FakeDialogs::press(bool ok) {
    auto index = newestOpen();
    shown_[index].answered = true;
    // Copied out first: the answer may show the next dialog.
    auto answer = std::exchange(answers_[index], nullptr);
    auto field = shown_[index].field;
    answer(ok, field);
}

void FakeDialogs::show(Dialog dialog, Answer answer) {
    shown_.push_back(std::move(dialog));
    answers_.push_back(std::move(answer));
}

std::size_t FakeDialogs::newestOpen() const {
    for (std::size_t i = shown_.size(); i-- > 0;) {
        if (!shown_[i].answered) return i;
    }
    throw std::logic_error("no dialog is open");
}

}  // namespace vx::test
