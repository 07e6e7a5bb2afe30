/*
 * Implements the single-owner descriptor on POSIX calls. open adds O_CLOEXEC, and a move hands the
 * number over and leaves -1 behind. reset and the destructor close without reporting, while
 * close() reports. writeAll and sync turn errno into text through errnoText, and syncFolder fsyncs
 * a directory without reporting failure.
 */
#include "core/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vx {

FileDescriptor FileDescriptor::open(const std::filesystem::path& path, int flags, int mode) {
    return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check, a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        reset();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    reset();
}

void FileDescriptor::reset() noexcept {
    if (valid()) ::close(std::exchange(descriptor_, -1));
}

Result<void> FileDescriptor::writeAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            // An interrupted call is retried; a partial write only advances past what was written.
            if (errno == EINTR) continue;
            return Result<void>::failure(errnoText(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return Result<void>::success();
}

Result<void> FileDescriptor::sync() const {
    if (::fsync(descriptor_) != 0) return Result<void>::failure(errnoText(errno));
    return Result<void>::success();
}

Result<void> FileDescriptor::close() {
    if (!valid()) return Result<void>::success();
    // Linux frees the descriptor even when close fails, so it is never closed twice.
    if (::close(std::exchange(descriptor_, -1)) != 0) {
        return Result<void>::failure(errnoText(errno));
    }
    return Result<void>::success();
}

std::string errnoText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
}

void syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor opened = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY);
    // A folder that fails to open or sync is ignored.
    if (opened.valid()) ::fsync(opened.get());
}

}  // namespace vx
