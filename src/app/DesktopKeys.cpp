#include "app/DesktopKeys.h"

#include <array>
#include <string_view>

namespace vx {

namespace {

struct Exception {
    SuiteKey suite;
    KeyShortcut desktop;
};

const std::array<Exception, 2>& exceptions() {
    static const std::array<Exception, 2> table{{
        {SuiteKey::commandControl("f"), KeyShortcut{"F11"}},
        {SuiteKey::commandOption("l"), KeyShortcut{"l", true, false, true}},
    }};
    return table;
}

bool takenByDesktops(const SuiteKey& key) {
    constexpr std::array<std::string_view, 6> taken{"t", "Delete", "Left", "Right", "Up", "Down"};
    if (!key.command || !key.option) return false;
    for (auto input : taken) {
        if (key.input == input) return true;
    }
    return false;
}

std::string desktopKeyName(const std::string& input) {
    if (input == "\r") return "Return";
    return input;
}

}  // namespace

SuiteKey orbShortcut() {
    return SuiteKey::commandKey("k");
}

KeyShortcut desktopShortcut(const SuiteKey& key) {
    for (const auto& exception : exceptions()) {
        if (exception.suite == key) return exception.desktop;
    }
    KeyShortcut shortcut{desktopKeyName(key.input), key.command || key.control, key.option,
                         key.shift};
    if (takenByDesktops(key)) {
        shortcut.alt = false;
        shortcut.shift = true;
    }
    return shortcut;
}

}  // namespace vx
