#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Rect.h"

struct _XDisplay;

namespace vx::e2e {

// Opens a connection to the test display. Errors about windows that went away meanwhile fail the
// call instead of ending the test program.
_XDisplay* openTestDisplay();

// The page windows a process shows on the X display (other tests may show windows of their own on
// the same display), by X window id, bottom first. Menus and other popups are left out.
std::vector<unsigned long> pageWindowsOf(pid_t pid);
// The shown top-level windows of a process at least this large, by X window id, bottom first.
std::vector<unsigned long> shownWindowsOf(pid_t pid, int minimumWidth = 0, int minimumHeight = 0);

// The window's title; none when it has none or is gone.
std::optional<std::string> windowTitle(unsigned long window);

// Gives the keyboard to the process's shown window titled `title`, waiting up to `seconds` for
// one to show. A window with that title may be going away meanwhile (a dialog taken over by a
// newer one): focusing it fails, and the next shown one is tried.
bool focusShownWindowTitled(pid_t pid, const std::string& title, double seconds);

// Keeps a connection to the X display open while the handle lives. The server resets when its
// last client leaves, and a program starting during the reset finds no display: a test that ends
// one instance before it starts the next holds the display, as a desktop's own programs do.
std::shared_ptr<void> holdDisplay();

// Asks the window to close the way a title bar's close button does; false when there is no
// display to ask on.
bool closeAsTheDesktopDoes(unsigned long window);

// The box around the pixels of colour (r, g, b) at or below `top` in the picture `png` (a
// screenshot); none when there are none or the picture cannot be read.
std::optional<Rect> colourBoxIn(const std::filesystem::path& png, int r, int g, int b, int top = 0);

}  // namespace vx::e2e
