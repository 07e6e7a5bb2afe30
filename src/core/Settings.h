#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "core/Json.h"

namespace vx {

// The program's user settings under "vx." keys: one JSON object kept in one file (mode 0600),
// replaced atomically on every change. A missing or damaged file reads as no settings; a damaged
// one is set aside first, so the next change does not replace it.
class Settings {
public:
    explicit Settings(std::filesystem::path file);

    // The stored value, or null when the key is not set.
    Json get(const std::string& key) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    void set(const std::string& key, Json value);
    void remove(const std::string& key);

private:
    void save() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    Json values_;
};

}  // namespace vx
