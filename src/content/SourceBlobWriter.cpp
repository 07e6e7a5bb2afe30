#include "content/SourceBlobWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "content/SourceBlob.h"
#include "core/PrivateFolders.h"

namespace vx {

namespace {

std::string lastErrorText() {
    return std::system_category().message(errno);
}

// Makes a rename in `folder` survive a crash.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<SourceBlobWriter> SourceBlobWriter::begin(std::filesystem::path partPath,
                                                        std::string_view key) {
    // A new file rather than truncating in place: whatever sat at the path is replaced, never
    // written through.
    ::unlink(partPath.c_str());
    int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0) return std::nullopt;
    SourceBlobWriter writer(std::move(partPath), fd);
    if (!writer.append(sourceBlobHeader(key))) {
        writer.discard();
        return std::nullopt;
    }
    return writer;
}

SourceBlobWriter::SourceBlobWriter(std::filesystem::path partPath, int fd)
    : partPath_(std::move(partPath)), fd_(fd) {}

SourceBlobWriter::SourceBlobWriter(SourceBlobWriter&& other) noexcept
    : partPath_(std::move(other.partPath_)),
      fd_(std::exchange(other.fd_, -1)),
      failed_(other.failed_) {}

SourceBlobWriter& SourceBlobWriter::operator=(SourceBlobWriter&& other) noexcept {
    if (this != &other) {
        close();
        partPath_ = std::move(other.partPath_);
        fd_ = std::exchange(other.fd_, -1);
        failed_ = other.failed_;
    }
    return *this;
}

SourceBlobWriter::~SourceBlobWriter() {
    close();
}

void SourceBlobWriter::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SourceBlobWriter::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool SourceBlobWriter::append(std::string_view chunk) {
    if (failed_ || fd_ < 0) return false;
    if (!writeAll(chunk)) failed_ = true;
    return !failed_;
}

IoResult SourceBlobWriter::finish(const std::filesystem::path& blobPath) {
    if (failed_ || fd_ < 0) {
        discard();
        return {"The document source was not written whole."};
    }
    if (!writeAll(kSourceBlobFooter) || ::fsync(fd_) != 0) {
        IoResult result{lastErrorText()};
        discard();
        return result;
    }
    int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) {
        IoResult result{lastErrorText()};
        discard();
        return result;
    }
    if (::rename(partPath_.c_str(), blobPath.c_str()) != 0) return {lastErrorText()};
    syncFolder(blobPath.parent_path());
    return {};
}

void SourceBlobWriter::discard() {
    close();
    ::unlink(partPath_.c_str());
}

}  // namespace vx
