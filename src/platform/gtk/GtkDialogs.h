/*
 * Declares the GTK side of Dialogs. Each of alert, confirm, prompt and signIn takes the parent
 * window and answers through its `done` callback instead of returning a value.
 */
#pragma once

#include "core/MainQueue.h"
#include "platform/Dialogs.h"

namespace vx {

// Message dialogs as small modal windows of our own over a GtkDesktopWindow. Main thread only.
class GtkDialogs final : public Dialogs {
public:
    // Keeps only a reference to `queue`, so the MainQueue must outlive these dialogs.
    explicit GtkDialogs(const MainQueue& queue) : queue_(queue) {}

    using Dialogs::alert;
    using Dialogs::confirm;
    using Dialogs::prompt;
    // These override the base methods by name. The using declarations above keep the base class's
    // other overloads of alert, confirm and prompt visible instead of hidden.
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

private:
    const MainQueue& queue_;
};

}  // namespace vx
