#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/FileDescriptor.h"
#include "core/Result.h"

namespace vx {

// A source blob file is the JSON object {"k":"<key>","b64":"<chunks>"} written byte for byte:
// the scheme server finds the "b64" value by its marker near the start and streams it decoded,
// so the layout is fixed, not left to a JSON writer.

// `{"k":"`, the key with every backslash doubled, every double quote escaped and every control
// character written as \u00XX, and `","b64":"`.
std::string sourceBlobHeader(std::string_view key);

// Closes the "b64" value and the object.
inline constexpr std::string_view kSourceBlobFooter = "\"}";

// One source blob being written in chunks to its part file. The stored blob is replaced only by
// `finish`, in one rename after the part file is on disk, and never when a chunk was lost. A
// writer dropped unfinished closes its part file and leaves it where it is.
class SourceBlobWriter {
public:
    // Replaces any file at `partPath` with a new one that holds the blob header of `key`.
    // Nothing when the file cannot be made or the header cannot be written.
    static std::optional<SourceBlobWriter> begin(std::filesystem::path partPath,
                                                 std::string_view key);

    // Appends the chunk after the earlier ones. False when it could not be written whole; from
    // then on the blob is broken and every later append fails too.
    bool append(std::string_view chunk);
    bool failed() const { return failed_; }

    // Closes the blob, syncs it and renames it over `blobPath`, then syncs the folder. When the
    // blob cannot be completed the part file is removed; when only the rename fails it stays.
    Result<void> finish(const std::filesystem::path& blobPath);
    // Closes and removes the part file.
    void discard();

private:
    SourceBlobWriter(std::filesystem::path partPath, FileDescriptor file);

    std::filesystem::path partPath_;
    FileDescriptor file_;
    bool failed_ = false;
};

}  // namespace vx
