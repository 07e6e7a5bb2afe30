#include "core/PrivateTempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace vx {

namespace {

namespace fs = std::filesystem;

// The random part mkdtemp puts after the prefix.
constexpr std::size_t kRandomLength = 6;
// A folder made while another process sweeps may be taken for left behind and removed under our
// hands; then another is made.
constexpr int kAttempts = 8;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Names as makePrivateTempDir makes them: the prefix and six letters or digits.
bool isTempDirName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kRandomLength || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    for (char c : name.substr(prefix.size())) {
        if (!isAsciiLetterOrDigit(c)) return false;
    }
    return true;
}

fs::path makeFolderIn(const fs::path& root, std::string_view prefix) {
    // mkdtemp makes the folder with mode 0700 and a name nobody could have guessed.
    std::string pattern = (root / (std::string(prefix) + std::string(kRandomLength, 'X'))).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a private temporary folder", pattern,
                                   std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

// True when `name` in the folder `parent` is, without following a link, the entry described by
// `opened`.
bool stillNames(int parent, const char* name, const struct stat& opened) {
    struct stat now {};
    return ::fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
           now.st_ino == opened.st_ino;
}

// The names in the open folder `folder`, without "." and "..".
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    // A description of its own, so that reading it moves no offset the caller shares.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool removeContents(int folder);

// Removes `name` from the open folder `parent`: a link is removed as a link, a folder with what it
// holds. Every step goes through descriptors, so nothing is reached through a link.
bool removeEntry(int parent, const std::string& name) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT;
    const int child = ::openat(parent, name.c_str(), kFolderFlags);
    if (child < 0) return false;
    // A folder made read-only inside still goes.
    if ((info.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(child, (info.st_mode & 07777) | S_IRWXU);
    const bool emptied = removeContents(child);
    ::close(child);
    return emptied && (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Removes everything in the open folder `folder`; false when something is left.
bool removeContents(int folder) {
    bool all = true;
    for (const auto& name : namesIn(folder)) all = removeEntry(folder, name) && all;
    return all;
}

// Removes the folder `name` in `root` when it is this user's and nobody holds its lock.
bool removeIfStale(int root, const std::string& name) {
    // Neither a link nor anything but a folder opens here.
    const int folder = ::openat(root, name.c_str(), kFolderFlags);
    if (folder < 0) return false;
    struct stat info {};
    // Holding the lock, the name must still be the folder that was locked; then no process can
    // take it any more, and it goes.
    const bool stale = ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() &&
                       ::flock(folder, LOCK_EX | LOCK_NB) == 0 &&
                       stillNames(root, name.c_str(), info);
    const bool removed =
        stale && removeContents(folder) && ::unlinkat(root, name.c_str(), AT_REMOVEDIR) == 0;
    ::close(folder);
    return removed;
}

}  // namespace

fs::path systemTempFolder() {
    const char* variable = std::getenv("TMPDIR");
    if (variable != nullptr && *variable != '\0') {
        fs::path folder(variable);
        std::error_code error;
        if (folder.is_absolute() && fs::is_directory(folder, error)) return folder;
    }
    return "/tmp";
}

fs::path makePrivateTempDir(const char* prefix) {
    return makeFolderIn(systemTempFolder(), prefix);
}

int removeStaleTempDirs(const fs::path& root, std::string_view prefix) {
    const int rootFolder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFolder < 0) return 0;
    int removed = 0;
    for (const auto& name : namesIn(rootFolder)) {
        if (isTempDirName(name, prefix) && removeIfStale(rootFolder, name)) ++removed;
    }
    ::close(rootFolder);
    return removed;
}

PrivateTempDir::PrivateTempDir(std::string prefix, fs::path root) {
    removeStaleTempDirs(root, prefix);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path made = makeFolderIn(root, prefix);
        const int folder = ::open(made.c_str(), kFolderFlags);
        if (folder < 0) continue;
        // Between mkdtemp and the lock another process's sweep may have taken the folder: then
        // it holds the lock, or has removed the folder already.
        struct stat info {};
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0 && ::fstat(folder, &info) == 0 &&
            stillNames(AT_FDCWD, made.c_str(), info)) {
            path_ = std::move(made);
            lock_ = folder;
            return;
        }
        ::close(folder);
    }
    throw fs::filesystem_error("cannot hold a private temporary folder", root,
                               std::make_error_code(std::errc::resource_unavailable_try_again));
}

PrivateTempDir::~PrivateTempDir() {
    if (lock_ < 0) return;
    struct stat info {};
    // The lock is let go last, so no other process's sweep reaches in meanwhile.
    if (removeContents(lock_) && ::fstat(lock_, &info) == 0 &&
        stillNames(AT_FDCWD, path_.c_str(), info)) {
        ::rmdir(path_.c_str());
    }
    ::close(lock_);
}

}  // namespace vx
