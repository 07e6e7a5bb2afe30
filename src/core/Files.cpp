#include "core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace vx {

namespace {

constexpr std::string_view kTemporaryPrefix = ".vxtmp-";

std::string errnoSentence(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::string randomSuffix() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 35);
    std::string suffix(16, '0');
    for (char& c : suffix) c = kDigits[pick(device)];
    return suffix;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Opens a new file with a random hidden name in `folder`; -1 when none could be made.
int createTemporaryFile(const fs::path& folder, int mode, fs::path& made) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        made = folder / (std::string(kTemporaryPrefix) + randomSuffix());
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::vector<fs::path> componentsOf(const fs::path& path) {
    std::vector<fs::path> components;
    for (const auto& component : path) {
        if (!component.empty()) components.push_back(component);
    }
    return components;
}

}  // namespace

IoResult writeFileAtomically(const fs::path& path, std::string_view bytes, int mode) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fs::path temporary;
    const int fd = createTemporaryFile(folder, mode, temporary);
    if (fd < 0) return {errnoSentence(errno)};

    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        if (::rename(temporary.c_str(), path.c_str()) == 0) {
            // The file is in place; a folder that cannot be synced does not undo that.
            syncFolder(folder);
            return {};
        }
        error = errno;
    }
    ::unlink(temporary.c_str());
    return {errnoSentence(error)};
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

bool isInsideFolder(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path resolvedFolder = fs::canonical(folder, error);
    if (error) return false;
    const fs::path resolvedFile = fs::weakly_canonical(file, error);
    if (error) return false;

    const auto folderParts = componentsOf(resolvedFolder);
    const auto fileParts = componentsOf(resolvedFile);
    if (fileParts.size() <= folderParts.size()) return false;
    for (std::size_t i = 0; i < folderParts.size(); ++i) {
        if (fileParts[i] != folderParts[i]) return false;
    }
    // Every link that leads somewhere is resolved by now; one that is left leads nowhere yet, and
    // a file made through it could land anywhere.
    fs::path walked = resolvedFolder;
    for (std::size_t i = folderParts.size(); i < fileParts.size(); ++i) {
        walked /= fileParts[i];
        if (fs::is_symlink(fs::symlink_status(walked, error))) return false;
    }
    return true;
}

std::string lowerExtension(const fs::path& path) {
    const std::string extension = path.extension().string();
    if (extension.size() <= 1) return {};
    return asciiLower(std::string_view(extension).substr(1));
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace vx
