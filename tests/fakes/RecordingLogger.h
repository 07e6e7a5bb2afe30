#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Logger.h"

namespace vx::test {

// Keeps what components report, for the test to read: the console output as it would appear,
// and the warnings in order.
class RecordingLogger final : public Logger {
public:
    void printLine(std::string_view line) override {
        std::lock_guard lock(mutex_);
        printed_.append(line).push_back('\n');
    }
    void warning(std::string_view text) override {
        std::lock_guard lock(mutex_);
        warnings_.emplace_back(text);
    }

    // Every printed line, each with its line end.
    std::string printed() const {
        std::lock_guard lock(mutex_);
        return printed_;
    }
    std::vector<std::string> warnings() const {
        std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    mutable std::mutex mutex_;
    std::string printed_;
    std::vector<std::string> warnings_;
};

}  // namespace vx::test
