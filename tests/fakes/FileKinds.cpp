/*
 * Builds real file-system objects of each FileKind for tests and names the kinds for failure
 * messages. makeFileOfKind creates the parent folders, then dispatches on the kind to a stream
 * write, mkfifo, a bound Unix socket or a symlink. Each refused system call reaches check, which
 * turns errno into a std::system_error.
 */
#include "fakes/FileKinds.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace vx::test {

namespace fs = std::filesystem;

namespace {

void check(bool ok, const char* what) {
    // Reads errno only at throw time, so the failing call must be the last one to touch errno
    // before check.
    if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

void makeFifo(const fs::path& path) {
    check(::mkfifo(path.c_str(), 0600) == 0, "mkfifo");
}

void makeSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // sun_path must also hold the terminating NUL, so a path exactly as long as sun_path is
    // refused too, before the memcpy copies text.size() + 1 bytes.
    if (text.size() >= sizeof address.sun_path) {
        throw std::system_error(std::make_error_code(std::errc::filename_too_long), text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(fd >= 0, "socket");
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // close may overwrite errno, so bind's error is saved and restored before check reads it.
    const int error = errno;
    ::close(fd);
    errno = error;
    check(bound, "bind");
}

}  // namespace

void makeFileOfKind(const fs::path& path, FileKind kind, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    switch (kind) {
        case FileKind::regular: {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            check(static_cast<bool>(out), "write");
            return;
        }
        case FileKind::fifo:
            makeFifo(path);
            return;
        case FileKind::socket:
            makeSocket(path);
            return;
        case FileKind::linkToFifo: {
            // The FIFO sits beside the link under the longer name, e.g. "dir/x" links to
            // "dir/x.fifo".
            const fs::path fifo = path.string() + ".fifo";
            makeFifo(fifo);
            fs::create_symlink(fifo, path);
            return;
        }
        case FileKind::directory:
            fs::create_directory(path);
            return;
        // Nothing is made at the path, but its parent folder was still created above.
        case FileKind::missing:
            return;
    }
}

std::ostream& operator<<(std::ostream& out, FileKind kind) {
    switch (kind) {
        case FileKind::regular:
            return out << "regular file";
        case FileKind::fifo:
            return out << "FIFO";
        case FileKind::socket:
            return out << "socket";
        case FileKind::linkToFifo:
            return out << "link to a FIFO";
        case FileKind::directory:
            return out << "folder";
        case FileKind::missing:
            return out << "missing";
    }
    return out;
}

}  // namespace vx::test
