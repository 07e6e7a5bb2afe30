#pragma once

#include "platform/Logger.h"

namespace vx {

// The logger over GLib: console lines through GLib's printing on standard error, warnings
// through GLib's log in the program's log domain. Callable from any thread.
class GlibLogger final : public Logger {
public:
    void printLine(std::string_view line) override;
    void warning(std::string_view text) override;
};

}  // namespace vx
