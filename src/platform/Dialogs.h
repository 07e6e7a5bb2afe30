#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vx {

class Window;

// Small modal message dialogs over a window, without a title: the message, then the buttons
// "Cancel" and "OK" (OK is the default). Each completion runs exactly once on the main thread,
// also when the dialog or its window is destroyed unanswered, which answers as Cancel does. A
// window that is already closed shows nothing and answers Cancel at once.
class Dialogs {
public:
    static constexpr const char* kOkLabel = "OK";
    static constexpr const char* kCancelLabel = "Cancel";

    virtual ~Dialogs() = default;

    // Only "OK".
    virtual void alert(Window& parent, const std::string& message, std::function<void()> done) = 0;
    // True for OK.
    virtual void confirm(Window& parent, const std::string& message,
                         std::function<void(bool)> done) = 0;
    // A text field that starts with `defaultText`: OK answers its text (empty when cleared),
    // Cancel answers none.
    virtual void prompt(Window& parent, const std::string& message, const std::string& defaultText,
                        std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace vx
