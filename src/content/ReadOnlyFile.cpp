/*
 * Opens a path for positioned reading only when it names a regular file, and checks the type
 * twice: by path before opening, then on the open descriptor, so an entry swapped in between is
 * still refused. Both refusals go through `refused`. Reads use pread, which leaves the
 * descriptor's own offset where it was.
 */
#include "content/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vx {

namespace {

constexpr const char* kNotRegular = "Not a regular file";

Result<ReadOnlyFile> refused(mode_t mode) {
    // EISDIR is used only for a folder; a FIFO, socket or device gets kNotRegular instead.
    return Result<ReadOnlyFile>::failure(S_ISDIR(mode) ? errnoText(EISDIR) : kNotRegular);
}

}  // namespace

Result<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
    struct stat attributes {};
    if (::stat(path.c_str(), &attributes) != 0) {
        return Result<ReadOnlyFile>::failure(errnoText(errno));
    }
    // stat follows links, so a link to a regular file passes this first check.
    if (!S_ISREG(attributes.st_mode)) return refused(attributes.st_mode);
    // Without O_NONBLOCK, opening a FIFO put there since the check would wait for a writer. On a
    // regular file the flag changes nothing.
    FileDescriptor descriptor = FileDescriptor::open(path, O_RDONLY | O_NONBLOCK);
    if (!descriptor.valid()) return Result<ReadOnlyFile>::failure(errnoText(errno));
    if (::fstat(descriptor.get(), &attributes) != 0) {
        return Result<ReadOnlyFile>::failure(errnoText(errno));
    }
    // This check is the one that decides, since it looks at what was actually opened rather than
    // at what the path named a moment earlier.
    if (!S_ISREG(attributes.st_mode)) return refused(attributes.st_mode);
    return Result<ReadOnlyFile>::success(ReadOnlyFile(std::move(descriptor)));
}

std::optional<std::int64_t> ReadOnlyFile::size() const {
    struct stat attributes {};
    if (::fstat(descriptor_.get(), &attributes) != 0) return std::nullopt;
    return static_cast<std::int64_t>(attributes.st_size);
}

std::size_t ReadOnlyFile::readAt(std::int64_t offset, std::span<char> buffer) const {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got =
            ::pread(descriptor_.get(), buffer.data() + filled, buffer.size() - filled,
                    static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
        // An interrupted call read nothing, so it is retried at the same offset.
        if (got < 0 && errno == EINTR) continue;
        // Zero is end of file, and any other error also stops the loop, so the caller sees only a
        // short count. Example: 10 bytes asked at offset 95 of a 100-byte file: the first pread
        // gives 5, the second 0, and 5 is returned.
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace vx
