#include "core/PrivateTempDir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vx {

namespace {

std::filesystem::path systemTempFolder() {
    const char* variable = std::getenv("TMPDIR");
    if (variable != nullptr && *variable != '\0') {
        std::filesystem::path folder(variable);
        std::error_code error;
        if (folder.is_absolute() && std::filesystem::is_directory(folder, error)) return folder;
    }
    return "/tmp";
}

}  // namespace

std::filesystem::path makePrivateTempDir(const char* prefix) {
    // mkdtemp makes the folder with mode 0700 and a name nobody could have guessed.
    std::string pattern = (systemTempFolder() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::filesystem::filesystem_error("cannot make a private temporary folder", pattern,
                                                std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

}  // namespace vx
