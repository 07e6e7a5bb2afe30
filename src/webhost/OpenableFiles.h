#pragma once

#include <vector>

#include "platform/FilePicker.h"

namespace vx {

// What the open picker offers: one choice of every file the suite opens, the videos included.
std::vector<FileFilter> openableFileFilters();

}  // namespace vx
