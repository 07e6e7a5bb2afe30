#pragma once

#include <string_view>

namespace vx {

// Where the components write what they report: console lines the program prints as they are,
// and warnings about failures it survives, tagged with the program's log domain.
class Logger {
public:
    virtual ~Logger() = default;

    // One line of the program's console output, exactly `line`; the line end is added.
    virtual void printLine(std::string_view line) = 0;
    // Something failed and the program carries on.
    virtual void warning(std::string_view text) = 0;
};

}  // namespace vx
