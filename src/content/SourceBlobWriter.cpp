/*
 * Writes one source blob to a part file in stages. begin creates the file and writes the header,
 * append adds chunks, and finish writes the footer, syncs, closes and renames over the blob. The
 * flag failed_ ties them together: once a write fails, every later append and finish refuses, and
 * finish or discard removes the part file. This version of sourceBlobHeader also escapes control
 * characters.
 */
#include "content/SourceBlobWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/PrivateFolders.h"

namespace vx {

std::string sourceBlobHeader(std::string_view key) {
    std::string header = "{\"k\":\"";
    for (char c : key) {
        if (c == '\\') {
            header += "\\\\";
        } else if (c == '"') {
            header += "\\\"";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // A control character stands in JSON text only escaped; raw, the file would not
            // parse and the page's source would read as missing.
            constexpr std::string_view kHex = "0123456789abcdef";
            header += "\\u00";
            header += kHex[static_cast<unsigned char>(c) >> 4];
            header += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            header += c;
        }
    }
    header += "\",\"b64\":\"";
    return header;
}

std::optional<SourceBlobWriter> SourceBlobWriter::begin(std::filesystem::path partPath,
                                                        std::string_view key) {
    // A new file rather than truncating in place: whatever sat at the path is replaced, never
    // written through.
    ::unlink(partPath.c_str());
    FileDescriptor file =
        FileDescriptor::open(partPath, O_WRONLY | O_CREAT | O_EXCL, kPrivateFileMode);
    if (!file.valid()) return std::nullopt;
    SourceBlobWriter writer(std::move(partPath), std::move(file));
    // A file without its header is useless, so it is removed before nothing is returned.
    if (!writer.append(sourceBlobHeader(key))) {
        writer.discard();
        return std::nullopt;
    }
    return writer;
}

SourceBlobWriter::SourceBlobWriter(std::filesystem::path partPath, FileDescriptor file)
    : partPath_(std::move(partPath)), file_(std::move(file)) {}

bool SourceBlobWriter::append(std::string_view chunk) {
    if (failed_ || !file_.valid()) return false;
    // failed_ is only ever set, never cleared, so one short write fails every later append.
    if (!file_.writeAll(chunk).ok()) failed_ = true;
    return !failed_;
}

Result<void> SourceBlobWriter::finish(const std::filesystem::path& blobPath) {
    if (failed_ || !file_.valid()) {
        discard();
        return Result<void>::failure("The document source was not written whole.");
    }
    Result<void> written = file_.writeAll(kSourceBlobFooter);
    // Each step runs only after the one before succeeded. The sync comes before the rename so that
    // the renamed blob's bytes are already on disk.
    if (written.ok()) written = file_.sync();
    if (written.ok()) written = file_.close();
    if (!written.ok()) {
        discard();
        return written;
    }
    if (::rename(partPath_.c_str(), blobPath.c_str()) != 0) {
        // The part file stays in place and the stored blob is unchanged.
        return Result<void>::failure(errnoText(errno));
    }
    // Syncing the folder makes the rename itself durable. Its result is ignored because the blob
    // is already in place.
    syncFolder(blobPath.parent_path());
    return written;
}

void SourceBlobWriter::discard() {
    // Assigning an empty descriptor closes the open one before the file is removed.
    file_ = FileDescriptor();
    ::unlink(partPath_.c_str());
}

}  // namespace vx
