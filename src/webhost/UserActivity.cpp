/*
 * Builds and reads the window activity, whose user info carries the page path under "path".
 */
#include "webhost/UserActivity.h"

namespace vx {

UserActivity UserActivity::window(const std::string& path) {
    return UserActivity{kWindowType, Json{{"path", path}}};
}

std::optional<std::string> UserActivity::path() const {
    return stringMember(userInfo, "path");
}

}  // namespace vx
