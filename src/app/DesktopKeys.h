#pragma once

#include <string>
#include <utility>

#include "platform/KeyShortcut.h"

namespace vx {

// A key combination as the suite names it: an input ("n", "\r" for Return) with the command,
// option, shift and control modifiers. desktopShortcut turns it into this desktop's keys.
struct SuiteKey {
    std::string input;
    bool command = false;
    bool option = false;
    bool shift = false;
    bool control = false;

    static SuiteKey commandKey(std::string input) { return SuiteKey{std::move(input), true}; }
    static SuiteKey commandShift(std::string input) {
        return SuiteKey{std::move(input), true, false, true};
    }
    static SuiteKey commandOption(std::string input) {
        return SuiteKey{std::move(input), true, true};
    }
    static SuiteKey commandControl(std::string input) {
        return SuiteKey{std::move(input), true, false, false, true};
    }

    bool operator==(const SuiteKey&) const = default;
};

// The key of the Orb's "Command…" item. Command+K until the Orb settings can change it.
SuiteKey orbShortcut();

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
