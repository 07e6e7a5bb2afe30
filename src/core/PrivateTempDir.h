#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

// The system's temporary folder: $TMPDIR when it names an existing folder by an absolute path,
// else /tmp.
std::filesystem::path systemTempFolder();

// Makes a new folder only this user can enter (mode 0700), with a random name under the system's
// temporary folder ($TMPDIR or /tmp), and returns it. Never a fixed name in a shared folder.
// Throws std::filesystem::filesystem_error when no folder can be made.
std::filesystem::path makePrivateTempDir(const char* prefix);

// Removes the private temporary folders that processes of this user left behind in `root`: each
// entry directly in `root` named `prefix` and six letters or digits that is a folder (not a
// symbolic link), is owned by this user and whose lock nobody holds. A folder some running
// process holds is kept. Removal never follows a symbolic link. Errors are ignored: an entry that
// cannot be looked at or removed is left as it is. Gives the number of folders removed.
int removeStaleTempDirs(const std::filesystem::path& root, std::string_view prefix);

// A process's private temporary folder (see makePrivateTempDir), held for as long as this object
// lives by a lock on the folder itself, and removed with everything in it when the object goes.
// The kernel lets the lock go when the process ends however it ends, so the next process with the
// same prefix recognises a killed process's folder as left behind.
class PrivateTempDir {
public:
    // First removes what earlier processes with `prefix` left behind in `root`, then makes and
    // locks a new folder there. Throws std::filesystem::filesystem_error when none can be made.
    explicit PrivateTempDir(std::string prefix, std::filesystem::path root = systemTempFolder());
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int lock_ = -1;  // the folder itself, opened and locked
};

}  // namespace vx
