#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vx {

// A file opened for reading by descriptor, closed when the owner goes. Reads are positioned, so a
// server reads exactly the bytes it needs and nothing before or after them.
class ReadOnlyFile {
public:
    static std::optional<ReadOnlyFile> open(const std::filesystem::path& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // The byte size, or nothing when the attributes cannot be read.
    std::optional<std::int64_t> size() const;
    // Fills `buffer` from `offset`; returns how many bytes were read, fewer than asked only at the
    // end of the file or on a read error.
    std::size_t readAt(std::int64_t offset, std::span<char> buffer) const;

private:
    explicit ReadOnlyFile(int descriptor) : descriptor_(descriptor) {}
    void close();

    int descriptor_ = -1;
};

}  // namespace vx
