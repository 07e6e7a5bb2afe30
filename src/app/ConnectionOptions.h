#pragma once

#include <filesystem>
#include <vector>

#include "webhost/UserActivity.h"

namespace vx {

// What a new scene is asked to show when it connects.
struct ConnectionOptions {
    std::vector<UserActivity> userActivities;
    // Files the desktop handed over to be opened in the new window.
    std::vector<std::filesystem::path> openedFiles;
};

}  // namespace vx
