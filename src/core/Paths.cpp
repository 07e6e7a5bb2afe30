#include "core/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "core/PrivateFolders.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    // No $HOME (a bare service environment): the account's home from the password database.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are invalid and
// ignored), else its default under the home folder.
fs::path xdgFolder(const char* variable, const fs::path& defaultUnderHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
        fs::path folder(value);
        if (folder.is_absolute()) return folder;
    }
    return homeFolder() / defaultUnderHome;
}

}  // namespace

Paths Paths::forThisUser(fs::path tempDir) {
    Paths paths;
    paths.dataRoot = xdgFolder("XDG_DATA_HOME", ".local/share") / "VXOffice";
    paths.configDir = xdgFolder("XDG_CONFIG_HOME", ".config") / "vxoffice";
    paths.stateDir = xdgFolder("XDG_STATE_HOME", ".local/state") / "vxoffice";
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    // Without it nothing of the pages can be found; an empty folder serves nothing.
    if (!error) {
        paths.www = wwwBeside(executable.parent_path());
        paths.player = executable.parent_path() / "vx-player";
    }
    paths.tempDir = std::move(tempDir);
    return paths;
}

void Paths::makeUserFolders() const {
    for (const auto* folder : {&dataRoot, &configDir, &stateDir}) makePrivateFolder(*folder);
}

fs::path Paths::wwwBeside(const fs::path& binDir) {
    return (binDir / ".." / "share" / "vxoffice" / "www").lexically_normal();
}

}  // namespace vx
