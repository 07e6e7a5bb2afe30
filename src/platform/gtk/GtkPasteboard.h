#pragma once

#include "platform/Pasteboard.h"

namespace vx {

// The display's clipboard (GdkClipboard), and Paste sent to the focus widget of the active
// window: a web view runs the engine's own paste, any other widget its "clipboard.paste" action.
// Main thread only; needs GTK started.
class GtkPasteboard final : public Pasteboard {
public:
    void setText(const std::string& text) override;
    bool setImage(std::string_view bytes) override;
    void pasteToFocus() override;
};

}  // namespace vx
