#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace vx::test {

// Dialogs that show nothing: each is recorded, and stays open until the test answers it the way
// a user would.
class FakeDialogs final : public Dialogs {
public:
    enum class Kind { alert, confirm, prompt, signIn };

    struct Dialog {
        Kind kind = Kind::alert;
        const Window* parent = nullptr;
        std::string title;  // empty for none
        std::string message;
        std::optional<std::string> field;  // a prompt's text field, as the user left it
        bool answered = false;
        std::optional<SignInSheet> sheet;  // a sign-in sheet's title, message and user
    };

    using Dialogs::alert;
    using Dialogs::confirm;
    using Dialogs::prompt;
    void alert(Window& parent, const std::string& title, const std::string& message,
               std::function<void()> done) override;
    void confirm(Window& parent, const std::string& title, const std::string& message,
                 std::function<void(bool)> done) override;
    void prompt(Window& parent, const std::string& title, const std::string& message,
                const std::string& defaultText,
                std::function<void(std::optional<std::string>)> done) override;
    std::function<void()> signIn(Window& parent, const SignInSheet& sheet,
                                 std::function<void(std::optional<SignInAnswer>)> done) override;
    bool isPresenting(const Window& parent) const override;

    // Every dialog shown, oldest first.
    const std::vector<Dialog>& shown() const { return shown_; }
    std::size_t openCount() const;

    // Edits the text field of the newest open prompt.
    void typeInField(std::string text);
    // Answers the newest open dialog.
    void pressOk();
    void pressCancel();
    // Answers the newest open dialog, a sign-in sheet, with "Sign In" or "Sign In and Remember".
    void signInWith(const std::string& user, const std::string& password, bool remember);

private:
    using Answer = std::function<void(bool ok, const std::optional<std::string>& field)>;
    void show(Dialog dialog, Answer answer);
    void press(bool ok);
    std::size_t newestOpen() const;

    std::vector<Dialog> shown_;
    std::vector<Answer> answers_;
    std::optional<SignInAnswer> typed_;
};

}  // namespace vx::test
