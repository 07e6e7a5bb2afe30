#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

#include "core/FileDescriptor.h"
#include "core/Result.h"

namespace vx {

// A regular file opened for reading by descriptor, closed when the owner goes. Reads are
// positioned, so a server reads exactly the bytes it needs and nothing before or after them.
class ReadOnlyFile {
public:
    // Opens a regular file, or a link to one. Anything else (a FIFO, socket, device or folder) is
    // refused before a read could wait on it for ever: it is never opened, and one swapped in
    // between the check and the opening is opened without waiting and refused. The error is the
    // system's sentence, "Is a directory" for a folder or "Not a regular file".
    static Result<ReadOnlyFile> open(const std::filesystem::path& path);

    // The byte size, or nothing when the attributes cannot be read.
    std::optional<std::int64_t> size() const;
    // Fills `buffer` from `offset`; returns how many bytes were read, fewer than asked only at the
    // end of the file or on a read error.
    std::size_t readAt(std::int64_t offset, std::span<char> buffer) const;
    // For a copy of the whole file, which reads from the descriptor's own offset (0 when opened).
    const FileDescriptor& descriptor() const { return descriptor_; }

private:
    explicit ReadOnlyFile(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

    FileDescriptor descriptor_;
};

}  // namespace vx
