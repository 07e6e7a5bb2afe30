/*
 * Maps the suite's key combinations to this desktop's shortcuts and builds the browser's key
 * commands from them. desktopShortcut first looks in a fixed exception table. Otherwise it applies
 * the rule: command or control becomes Ctrl, option becomes Alt, shift becomes Shift, and some
 * inputs get desktop names. Combinations that desktops reserve are moved to Ctrl+Shift.
 * orbShortcut picks the Orb key from its setting string, and shortcutLabel writes any resulting
 * shortcut for the menus.
 */
#include "app/DesktopKeys.h"

#include <array>
#include <cctype>
#include <string_view>

#include "browser/BrowserViewController.h"
#include "services/OrbSettings.h"

namespace vx {

namespace {

struct Exception {
    SuiteKey suite;
    KeyShortcut desktop;
};

// Entries match only on full SuiteKey equality, so every modifier must agree: option+command L
// hits the second entry, command L alone does not. The KeyShortcut fields run key, control, alt,
// shift, as in desktopShortcut, so the second entry is Ctrl+Shift+L.
const std::array<Exception, 3>& exceptions() {
    static const std::array<Exception, 3> table{{
        {SuiteKey::commandControl("f"), KeyShortcut{"F11"}},
        {SuiteKey::commandOption("l"), KeyShortcut{"l", true, false, true}},
        {SuiteKey{" ", false, true}, KeyShortcut{"space", true, true}},
    }};
    return table;
}

struct OrbKey {
    std::string_view setting;
    SuiteKey key;
};

// The first entry doubles as the fallback in orbShortcut, so it must stay first.
const std::array<OrbKey, 5>& orbKeys() {
    static const std::array<OrbKey, 5> table{{
        {"cmd-k", SuiteKey::commandKey("k")},
        {"opt-space", SuiteKey{" ", false, true}},
        {"cmd-j", SuiteKey::commandKey("j")},
        {"cmd-shift-space", SuiteKey::commandShift(" ")},
        {"f5", SuiteKey{"F5"}},
    }};
    return table;
}

bool takenByDesktops(const SuiteKey& key) {
    constexpr std::array<std::string_view, 6> taken{"t", "Delete", "Left", "Right", "Up", "Down"};
    // Only combinations with both command and option are checked, with or without shift:
    // option+command T is taken, command T is not.
    if (!key.command || !key.option) return false;
    for (auto input : taken) {
        if (key.input == input) return true;
    }
    return false;
}

// Inputs with no entry pass through unchanged, for example "k" or "F5".
std::string desktopKeyName(const std::string& input) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> names{{
        {"\r", "Return"},
        {" ", "space"},
        {"[", "bracketleft"},
        {"]", "bracketright"},
        {"=", "equal"},
        {"-", "minus"},
    }};
    for (const auto& [suite, desktop] : names) {
        if (input == suite) return std::string(desktop);
    }
    return input;
}

}  // namespace

SuiteKey orbShortcut(const Settings& settings) {
    const auto setting = orbShortcutSetting(settings);
    for (const auto& orbKey : orbKeys()) {
        if (setting == orbKey.setting) return orbKey.key;
    }
    // Any setting not in the table gives command K.
    return orbKeys().front().key;
}

KeyShortcut desktopShortcut(const SuiteKey& key) {
    for (const auto& exception : exceptions()) {
        if (exception.suite == key) return exception.desktop;
    }
    // Control and command both map to Ctrl, so control+command+shift "]" gives
    // Ctrl+Shift+bracketright with a single Ctrl.
    KeyShortcut shortcut{desktopKeyName(key.input), key.command || key.control, key.option,
                         key.shift};
    // Example: option+command Delete would be Ctrl+Alt+Delete by the rule. It becomes
    // Ctrl+Shift+Delete, and shift is forced on even when the suite key had none.
    if (takenByDesktops(key)) {
        shortcut.alt = false;
        shortcut.shift = true;
    }
    return shortcut;
}

std::vector<BrowserViewConfiguration::KeyCommand> browserKeyCommands() {
    using B = BrowserViewController;
    struct Entry {
        SuiteKey key;
        const char* action;
        const char* title;
    };
    const Entry table[] = {
        {SuiteKey::commandKey("l"), B::kFocusAddress, "Open Location"},
        {SuiteKey::commandKey("t"), B::kNewTab, "New Tab"},
        {SuiteKey::commandOption("w"), B::kCloseTab, "Close Tab"},
        {SuiteKey::commandKey("r"), B::kReload, "Reload Page"},
        {SuiteKey::commandKey("["), B::kBack, "Back"},
        {SuiteKey::commandKey("]"), B::kForward, "Forward"},
        {SuiteKey::commandShift("]"), B::kNextTab, "Next Tab"},
        {SuiteKey::commandShift("["), B::kPrevTab, "Previous Tab"},
        {SuiteKey::commandKey("="), B::kZoomIn, "Zoom In"},
        {SuiteKey::commandKey("-"), B::kZoomOut, "Zoom Out"},
        {SuiteKey::commandKey("0"), B::kZoomReset, "Actual Size"},
        {SuiteKey{"Escape"}, B::kEscape, "Escape"},
    };
    std::vector<BrowserViewConfiguration::KeyCommand> commands;
    for (const auto& entry : table) {
        // Each entry goes through desktopShortcut, so the exceptions and reserved keys apply here
        // too; option+command W becomes Ctrl+Alt+W.
        commands.push_back({desktopShortcut(entry.key), entry.action, entry.title});
    }
    return commands;
}

std::string shortcutLabel(const KeyShortcut& key) {
    std::string label;
    if (key.shift) label += "Shift+";
    if (key.control) label += "Ctrl+";
    if (key.alt) label += "Alt+";
    std::string name = key.key;
    if (!name.empty()) {
        // The cast to unsigned char keeps toupper defined for bytes above 127. Only the first
        // letter changes, so "space" becomes "Space" and "F11" stays as it is.
        name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
    }
    return label + name;
}

}  // namespace vx
