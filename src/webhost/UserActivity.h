#pragma once

#include <optional>
#include <string>

#include "core/Json.h"

namespace vx {

// What a window shows, in a form that can reopen it: a type and a small user info object.
struct UserActivity {
    // An ordinary window; its user info holds the page path under "path".
    static constexpr const char* kWindowType = "com.corbanix.vxoffice.window";

    std::string type;
    Json userInfo = Json::object();

    // An ordinary window on `path`.
    static UserActivity window(const std::string& path);
    // The user info's "path" when it is text.
    std::optional<std::string> path() const;

    bool operator==(const UserActivity&) const = default;
};

}  // namespace vx
