#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace vx {

// A file descriptor with one owner: closed when the owner goes, moved but never copied.
class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes over `descriptor` (-1: none).
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    // Opens `path` with `flags` and O_CLOEXEC, so no child process inherits it; `mode` is for a
    // file it makes. Not valid when the open failed, and errno then says why.
    static FileDescriptor open(const std::filesystem::path& path, int flags, int mode = 0);

    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    bool valid() const { return descriptor_ >= 0; }
    int get() const { return descriptor_; }

    // Writes every byte, going on after partial writes and interrupted calls.
    Result<void> writeAll(std::string_view bytes) const;
    // Puts what was written on the disk.
    Result<void> sync() const;
    // Closes now and says whether the close went well; the descriptor is gone either way.
    Result<void> close();

private:
    // Closes without asking how it went.
    void reset() noexcept;

    int descriptor_ = -1;
};

// The system's sentence for an errno value: "No such file or directory".
std::string errnoText(int error);

// Makes the names just made or renamed in `folder` survive a crash. A folder that cannot be
// synced undoes nothing, so nothing is reported.
void syncFolder(const std::filesystem::path& folder);

}  // namespace vx
