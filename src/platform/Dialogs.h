#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vx {

class Window;

// Small modal message dialogs over a window, under a title (none when empty): the message, then the
// buttons "Cancel" and "OK" (OK is the default). Each completion runs exactly once on the main
// thread, also when the dialog or its window is destroyed unanswered, which answers as Cancel does.
// A window that is already closed shows nothing and answers Cancel at once.
class Dialogs {
public:
    static constexpr const char* kOkLabel = "OK";
    static constexpr const char* kCancelLabel = "Cancel";

    virtual ~Dialogs() = default;

    // Only "OK".
    virtual void alert(Window& parent, const std::string& title, const std::string& message,
                       std::function<void()> done) = 0;
    // True for OK.
    virtual void confirm(Window& parent, const std::string& title, const std::string& message,
                         std::function<void(bool)> done) = 0;
    // A text field that starts with `defaultText`: OK answers its text (empty when cleared),
    // Cancel answers none.
    virtual void prompt(Window& parent, const std::string& title, const std::string& message,
                        const std::string& defaultText,
                        std::function<void(std::optional<std::string>)> done) = 0;

    // The same without a title.
    void alert(Window& parent, const std::string& message, std::function<void()> done) {
        alert(parent, std::string(), message, std::move(done));
    }
    void confirm(Window& parent, const std::string& message, std::function<void(bool)> done) {
        confirm(parent, std::string(), message, std::move(done));
    }
    void prompt(Window& parent, const std::string& message, const std::string& defaultText,
                std::function<void(std::optional<std::string>)> done) {
        prompt(parent, std::string(), message, defaultText, std::move(done));
    }

    // The sign-in sheet: a title and message, a user name field (starting with `user`) and a
    // password field, and the buttons "Cancel", "Sign In and Remember" and "Sign In" (the
    // default). Cancel, or the sheet going away unanswered, answers none. The returned function
    // closes the sheet unanswered, as Cancel does; calling it later does nothing.
    struct SignInSheet {
        std::string title;
        std::string message;
        std::string user;
    };
    struct SignInAnswer {
        std::string user;
        std::string password;
        bool remember = false;
    };
    static constexpr const char* kSignInLabel = "Sign In";
    static constexpr const char* kSignInAndRememberLabel = "Sign In and Remember";
    virtual std::function<void()> signIn(Window& parent, const SignInSheet& sheet,
                                         std::function<void(std::optional<SignInAnswer>)> done) = 0;
    // Whether a dialog or sheet of ours is open over `parent` now.
    virtual bool isPresenting(const Window& parent) const = 0;
};

}  // namespace vx
