/*
 * Records every dialog in shown_ and its answer callback at the same index in answers_, so a
 * dialog's position is its handle. Alerts, confirms and prompts each wrap their typed done in one
 * Answer of the form (ok, field). The test answers the newest dialog not yet answered through
 * press, which marks it answered before running its callback, so a dialog that the callback opens
 * becomes the newest. Sign-in sheets take the typed credentials from typed_, which signInWith sets
 * just before pressing.
 */
#include "fakes/FakeDialogs.h"

#include <stdexcept>
#include <utility>

namespace vx::test {

void FakeDialogs::alert(Window& parent, const std::string& title, const std::string& message,
                        std::function<void()> done) {
    // An alert's done takes no arguments, so OK and Cancel both just run it.
    show(Dialog{Kind::alert, &parent, title, message, std::nullopt},
         [done = std::move(done)](bool, const std::optional<std::string>&) { done(); });
}

void FakeDialogs::confirm(Window& parent, const std::string& title, const std::string& message,
                          std::function<void(bool)> done) {
    show(Dialog{Kind::confirm, &parent, title, message, std::nullopt},
         [done = std::move(done)](bool ok, const std::optional<std::string>&) { done(ok); });
}

void FakeDialogs::prompt(Window& parent, const std::string& title, const std::string& message,
                         const std::string& defaultText,
                         std::function<void(std::optional<std::string>)> done) {
    show(Dialog{Kind::prompt, &parent, title, message, defaultText},
         [done = std::move(done)](bool ok, const std::optional<std::string>& field) {
             // Cancel hands back nothing, even after the field was edited. OK hands back the
             // field, which starts as the default text.
             done(ok ? field : std::nullopt);
         });
}

std::function<void()> FakeDialogs::signIn(Window& parent, const SignInSheet& sheet,
                                          std::function<void(std::optional<SignInAnswer>)> done) {
    Dialog dialog{Kind::signIn, &parent, sheet.title, sheet.message, std::nullopt};
    dialog.sheet = sheet;
    // The index the sheet is about to take, captured so that the returned canceller can find it
    // again.
    const std::size_t index = shown_.size();
    show(std::move(dialog),
         [this, done = std::move(done)](bool ok, const std::optional<std::string>&) {
             // typed_ is cleared on each answer, so pressOk on a sheet yields no answer unless
             // signInWith has just set one.
             auto typed = std::exchange(typed_, std::nullopt);
             done(ok ? typed : std::nullopt);
         });
    // The canceller answers as Cancel and does nothing once the sheet has been answered, so
    // calling it late or twice is harmless.
    return [this, index] {
        if (index >= shown_.size() || shown_[index].answered) return;
        shown_[index].answered = true;
        auto answer = std::exchange(answers_[index], nullptr);
        answer(false, std::nullopt);
    };
}

bool FakeDialogs::isPresenting(const Window& parent) const {
    for (const auto& dialog : shown_) {
        // Only unanswered dialogs count, so a window whose dialogs have all been answered is not
        // presenting.
        if (!dialog.answered && dialog.parent == &parent) return true;
    }
    return false;
}

void FakeDialogs::signInWith(const std::string& user, const std::string& password, bool remember) {
    // newestOpen throws when no dialog is open, before the kind is even checked.
    if (shown_.at(newestOpen()).kind != Kind::signIn) {
        throw std::logic_error("the newest dialog is no sign-in sheet");
    }
    typed_ = SignInAnswer{user, password, remember};
    press(true);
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
    // The field is copied as well, because a callback that shows a dialog pushes onto shown_ and
    // can move its elements.
    auto field = shown_[index].field;
    answer(ok, field);
}

void FakeDialogs::show(Dialog dialog, Answer answer) {
    shown_.push_back(std::move(dialog));
    answers_.push_back(std::move(answer));
}

std::size_t FakeDialogs::newestOpen() const {
    // Counting down with i-- > 0 stops the unsigned index after 0 without wrapping around.
    for (std::size_t i = shown_.size(); i-- > 0;) {
        if (!shown_[i].answered) return i;
    }
    throw std::logic_error("no dialog is open");
}

}  // namespace vx::test
