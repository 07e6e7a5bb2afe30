/*
 * Builds the open picker's one filter, named "VX Office files", which lists the app file
 * extensions first and then the video extensions.
 */
#include "webhost/OpenableFiles.h"

#include <string>

#include "content/OfficeApp.h"

namespace vx {

std::vector<FileFilter> openableFileFilters() {
    FileFilter openable{"VX Office files", {}};
    for (auto extension : appFileExtensions()) openable.extensions.emplace_back(extension);
    for (const auto& extension : videoExtensions()) openable.extensions.push_back(extension);
    return {openable};
}

}  // namespace vx
