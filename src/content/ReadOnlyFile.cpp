#include "content/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vx {

std::optional<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
    FileDescriptor descriptor = FileDescriptor::open(path, O_RDONLY);
    if (!descriptor.valid()) return std::nullopt;
    return ReadOnlyFile(std::move(descriptor));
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
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace vx
