#pragma once

#include <string>
#include <string_view>

namespace vx {

// The desktop's clipboard, and the paste command of the window the user is in. Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual void setText(const std::string& text) = 0;
    // Puts the picture encoded in `bytes` (PNG, JPEG, ...) on the clipboard; false, with the
    // clipboard left alone, when no picture can be made of them.
    virtual bool setImage(std::string_view bytes) = 0;
    // The widget that has the focus in the active window pastes, as the Paste command would;
    // nothing without an active window.
    virtual void pasteToFocus() = 0;
};

}  // namespace vx
