#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WebView.h"

namespace vx {

class Platform;

// The way out of a web view to the desktop's mail and phone applications. Only the user opens
// them: a navigation the user started with a press in the view, one per press, never one a
// script or a frame made on its own; so a page can neither start an application again and again
// nor hand it one of the user's files to attach. One per web view.
class DesktopHandoff {
public:
    explicit DesktopHandoff(Platform& platform) : platform_(platform) {}

    // Hands `action`'s mailto or tel address to the desktop, without waiting for it, when the
    // user's press started it, in the main frame (or a frame the engine does not name), and no
    // earlier navigation of the same press went out. Whether it went.
    bool offer(const NavigationAction& action);

    // The address as the desktop gets it: mailto and tel (any case) only, without the items that
    // attach files ("attach", "attachment", any case, escapes decoded); none for another scheme.
    static std::optional<std::string> addressFor(std::string_view url);

private:
    Platform& platform_;
    std::optional<std::uint64_t> lastGesture_;
};

}  // namespace vx
