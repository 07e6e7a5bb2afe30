#pragma once

#include <string>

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

}  // namespace vx
