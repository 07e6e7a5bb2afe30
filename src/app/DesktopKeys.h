#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/BrowserView.h"
#include "platform/KeyShortcut.h"

namespace vx {

class Settings;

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

// The key of the Orb's "Command…" item, as the Orb's shortcut setting names it:
//
//   setting                        suite key              here
//   "cmd-k" (and any other value)  command K              Ctrl+K
//   "opt-space"                    option Space           Ctrl+Alt+Space (see below)
//   "cmd-j"                        command J              Ctrl+J
//   "cmd-shift-space"              shift command Space    Ctrl+Shift+Space
//   "f5"                           F5                     F5
SuiteKey orbShortcut(const Settings& settings);

// The one table from the suite's key combinations to this desktop's. The rule: command is
// Ctrl, option is Alt, shift is Shift, and "\r" is Return. Where the rule gives a combination that
// desktops keep for themselves, the table picks another:
//
//   suite key               rule gives       taken by                       here
//   control+command F       Ctrl+F           the page's own find            F11
//   option+command L        Ctrl+Alt+L       the desktop's screen lock      Ctrl+Shift+L
//   option Space            Alt+Space        the window menu                Ctrl+Alt+Space
//
// Combinations of option+command with T, Delete or an arrow key (terminal, log-out and
// workspace keys on many desktops) are not used by the suite; should one appear, it becomes
// Ctrl+Shift with the same key. Ctrl+Alt+V (Videos) is free on GNOME and Xfce; KDE's clipboard
// tool takes it when that tool is running.
KeyShortcut desktopShortcut(const SuiteKey& key);

// The in-app browser's twelve key commands, taken before the page while the browser is shown:
//
//   suite key         here              action
//   command L         Ctrl+L            focus the address field
//   command T         Ctrl+T            new tab
//   option+command W  Ctrl+Alt+W        close the tab
//   command R         Ctrl+R            reload, or stop a loading page
//   command [ / ]     Ctrl+[ / Ctrl+]   back / forward
//   shift+command ]   Shift+Ctrl+]      next tab
//   shift+command [   Shift+Ctrl+[      previous tab
//   command = / - / 0 Ctrl+= / - / 0    zoom in, out, actual size
//   Escape            Escape            end the address editing, else close the Orb's panels
//
// None of them is a key of the main menu.
std::vector<BrowserViewConfiguration::KeyCommand> browserKeyCommands();

// How the menus write a desktop key: the modifiers in the order Shift, Ctrl, Alt, then the key
// ("Shift+Ctrl+Space", "Ctrl+K", "F5").
std::string shortcutLabel(const KeyShortcut& key);

}  // namespace vx
