#include "core/PrivateFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vx {

namespace {

// Makes one folder with the private mode, which the umask must not narrow further: the owner
// could no longer make anything in it.
bool makeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0) return false;
    ::chmod(folder.c_str(), kPrivateFolderMode);
    return true;
}

// Makes `folder` and the missing folders above it; folders already there are left as they are.
// False when `folder` could not be made and is not there.
bool makeFolders(const std::filesystem::path& folder) {
    if (makeFolder(folder)) return true;
    if (errno == ENOENT) {
        const std::filesystem::path parent = folder.parent_path();
        if (parent.empty() || parent == folder || !makeFolders(parent)) return false;
        if (makeFolder(folder)) return true;
    }
    return errno == EEXIST;
}

}  // namespace

bool makePrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty() || !makeFolders(folder)) return false;
    // The umask may have taken more than asked for, and a folder already there may be open to
    // others. A link to a folder of this user narrows the folder it leads to.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != kPrivateFolderMode) {
        ::chmod(folder.c_str(), kPrivateFolderMode);
    }
    return true;
}

}  // namespace vx
