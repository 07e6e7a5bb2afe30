#pragma once

#include "app/SuiteKey.h"
#include "platform/KeyShortcut.h"

namespace vx {

// The one table from the suite's key combinations to this desktop's. The rule: command is
// Ctrl, option is Alt, shift is Shift, and "\r" is Return. Where the rule gives a combination that
// desktops keep for themselves, the table picks another:
//
//   suite key               rule gives       taken by                       here
//   control+command F       Ctrl+F           the page's own find            F11
//   option+command L        Ctrl+Alt+L       the desktop's screen lock      Ctrl+Shift+L
//
// Combinations of option+command with T, Delete or an arrow key (terminal, log-out and
// workspace keys on many desktops) are not used by the suite; should one appear, it becomes
// Ctrl+Shift with the same key. Ctrl+Alt+V (Videos) is free on GNOME and Xfce; KDE's clipboard
// tool takes it when that tool is running.
KeyShortcut desktopShortcut(const SuiteKey& key);

}  // namespace vx
