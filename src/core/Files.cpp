/*
 * Writes, copies, renames and reads files. writeFileAtomically fills a hidden, randomly named
 * temporary in the target's folder through a callback, syncs and closes it, renames it over the
 * target and syncs the folder. copyFileAtomically feeds it copyContents.
 * removeLeftoverTemporaryFiles later deletes old temporaries by their shared prefix, and
 * setAsideDamagedFile moves a file to a new name without replacing anything.
 */
#include "core/Files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "core/FileDescriptor.h"
#include "core/Graphemes.h"

namespace vx {

namespace {

constexpr std::string_view kTemporaryPrefix = ".vxtmp-";
constexpr const char* kNotRegularFile = "Not a regular file";
// Copies the kernel cannot make itself go through one buffer of at most this size.
constexpr std::size_t kBufferPieceBytes = 1024 * 1024;

std::string randomSuffix() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 35);
    std::string suffix(16, '0');
    for (char& c : suffix) c = kDigits[pick(device)];
    return suffix;
}

// Opens a new file with a random hidden name in `folder`; not valid when none could be made.
FileDescriptor createTemporaryFile(const fs::path& folder, int mode, fs::path& made) {
    // O_EXCL fails with EEXIST on a taken name, so only a clash retries. Any other error returns
    // at once, leaving errno for the caller.
    for (int attempt = 0; attempt < 16; ++attempt) {
        made = folder / (std::string(kTemporaryPrefix) + randomSuffix());
        FileDescriptor file = FileDescriptor::open(made, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (file.valid() || errno != EEXIST) return file;
    }
    return {};
}

std::vector<fs::path> componentsOf(const fs::path& path) {
    std::vector<fs::path> components;
    for (const auto& component : path) {
        if (!component.empty()) components.push_back(component);
    }
    return components;
}

}  // namespace

Result<void> writeFileAtomically(const fs::path& path, std::string_view bytes, int mode) {
    return writeFileAtomically(
        path, [bytes](const FileDescriptor& file) { return file.writeAll(bytes); }, mode);
}

Result<void> writeFileAtomically(const fs::path& path,
                                 const std::function<Result<void>(const FileDescriptor&)>& fill,
                                 int mode) {
    // A bare file name has no parent, so "." keeps the temporary beside the target, in the folder
    // the rename works in.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fs::path temporary;
    FileDescriptor file = createTemporaryFile(folder, mode, temporary);
    if (!file.valid()) return Result<void>::failure(errnoText(errno));

    Result<void> written = fill(file);
    if (written.ok()) written = file.sync();
    const Result<void> closed = file.close();
    // The first failure wins: a failed fill skips the sync, and a close error counts only when
    // everything before it went well. Close runs in every case, so the descriptor is released
    // before the rename or the unlink.
    if (written.ok()) written = closed;
    if (written.ok()) {
        if (::rename(temporary.c_str(), path.c_str()) == 0) {
            // The file is in place; a folder that cannot be synced does not undo that.
            syncFolder(folder);
            return written;
        }
        written = Result<void>::failure(errnoText(errno));
    }
    ::unlink(temporary.c_str());
    return written;
}

Result<void> copyFileAtomically(const fs::path& from, const fs::path& path, int mode) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; on a regular file it changes
    // nothing.
    const FileDescriptor source = FileDescriptor::open(from, O_RDONLY | O_NONBLOCK);
    if (!source.valid()) return Result<void>::failure(errnoText(errno));
    struct stat attributes {};
    if (::fstat(source.get(), &attributes) != 0) return Result<void>::failure(errnoText(errno));
    if (S_ISDIR(attributes.st_mode)) return Result<void>::failure(errnoText(EISDIR));
    // Directories and other non-regular files (FIFOs, devices) are refused before any temporary is
    // made.
    if (!S_ISREG(attributes.st_mode)) return Result<void>::failure(kNotRegularFile);

    return writeFileAtomically(
        path,
        [&source](const FileDescriptor& target) {
            const Result<CopyEnd> end = copyContents(source, target);
            return end.ok() ? Result<void>::success() : Result<void>::failure(end.error());
        },
        mode);
}

Result<CopyEnd> copyContents(const FileDescriptor& source, const FileDescriptor& target,
                             const std::function<bool()>& abandoned, std::size_t pieceBytes) {
    // Without a callback, the copy is never abandoned.
    const auto stop = [&abandoned] { return abandoned && abandoned(); };
    off_t copied = 0;
    for (;;) {
        if (stop()) return Result<CopyEnd>::success(CopyEnd::abandoned);
        const ssize_t got =
            ::copy_file_range(source.get(), nullptr, target.get(), nullptr, pieceBytes, 0);
        if (got > 0) {
            // Only a hint: the disk writes start early, so a sync that follows has little left
            // to wait for.
            ::sync_file_range(target.get(), copied, got, SYNC_FILE_RANGE_WRITE);
            copied += got;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // Zero means the end of the source; these errors mean the kernel cannot copy between the
        // two files. Either way, the read and write loop takes over from the current position, and
        // after a true end its first read returns zero.
        if (got == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
            errno == EOPNOTSUPP) {
            break;
        }
        return Result<CopyEnd>::failure(errnoText(errno));
    }
    // The buffer is capped at 1 MiB even when a larger piece was asked for.
    const std::size_t bufferBytes = std::min(pieceBytes, kBufferPieceBytes);
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferBytes);
    for (;;) {
        if (stop()) return Result<CopyEnd>::success(CopyEnd::abandoned);
        const ssize_t got = ::read(source.get(), buffer.get(), bufferBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Result<CopyEnd>::failure(errnoText(errno));
        if (got == 0) return Result<CopyEnd>::success(CopyEnd::copied);
        const Result<void> written = target.writeAll({buffer.get(), static_cast<std::size_t>(got)});
        if (!written.ok()) return Result<CopyEnd>::failure(written.error());
    }
}

int removeLeftoverTemporaryFiles(const fs::path& folder, std::chrono::seconds age) {
    // Files written within the last `age` are left, so a temporary that is being filled now is
    // kept.
    const auto cutoff = fs::file_time_type::clock::now() - age;
    int removed = 0;
    std::error_code error;
    // Links to folders are not followed: only what lies under `folder` itself is looked at.
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kTemporaryPrefix)) continue;
        std::error_code unreadable;
        // symlink_status: a link with the name is looked at, and removed, as the link itself.
        if (!fs::is_regular_file(it->symlink_status(unreadable)) || unreadable) continue;
        const auto changed = it->last_write_time(unreadable);
        if (unreadable || changed > cutoff) continue;
        // Only successful unlinks are counted.
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // If renameat2 fails for any reason other than EINVAL or ENOSYS (such as EEXIST for a taken
    // name), that failure is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // link also refuses an existing name, giving the same no-replace rule; the old name is dropped
    // afterwards.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::optional<fs::path> setAsideDamagedFile(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return std::nullopt;
    // Named after when the damaged version was last written, which tells two of them apart and
    // says which one a user wants back.
    char stamp[32] = "unknown";
    struct tm written {};
    if (::gmtime_r(&info.st_mtime, &written)) {
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &written);
    }
    // The name is the file name, a dot, and the UTC write time in the strftime form, or "unknown"
    // when gmtime_r fails.
    const std::string base = file.filename().string() + "." + stamp;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        // The first try has no suffix, and later ones add "-2" up to "-100".
        const std::string suffix = attempt == 1 ? "" : "-" + std::to_string(attempt);
        fs::path aside = file.parent_path() / (base + suffix + std::string(kDamagedExtension));
        if (renameWithoutReplacing(file, aside)) {
            syncFolder(file.parent_path());
            return aside;
        }
        // Only a taken name moves on to the next suffix; any other error ends the search.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    const FileDescriptor file = FileDescriptor::open(path, O_RDONLY);
    if (!file.valid()) return std::nullopt;
    std::string content;
    struct stat info {};
    // The size only reserves room; reading goes on until read returns zero, so a file that reports
    // size 0 or grows meanwhile is still read whole.
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

bool isInsideFolder(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path resolvedFolder = fs::canonical(folder, error);
    if (error) return false;
    // The folder must exist for canonical. The file need not: weakly_canonical resolves the part
    // of it that exists.
    const fs::path resolvedFile = fs::weakly_canonical(file, error);
    if (error) return false;

    const auto folderParts = componentsOf(resolvedFolder);
    const auto fileParts = componentsOf(resolvedFile);
    // A path equal to the folder, or above it, is not inside it.
    if (fileParts.size() <= folderParts.size()) return false;
    for (std::size_t i = 0; i < folderParts.size(); ++i) {
        // Whole components are compared, so "/a/bc" is not inside "/a/b".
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
    // No extension, or a lone ".", gives "": "photo.JPG" gives "jpg".
    if (extension.size() <= 1) return {};
    return asciiLower(std::string_view(extension).substr(1));
}

std::string fitFileName(std::string_view name, std::size_t maxBytes) {
    if (name.size() <= maxBytes) return std::string(name);
    const std::size_t dot = name.rfind('.');
    const bool keepsExtension =
        dot != std::string_view::npos && dot > 0 && name.size() - dot <= maxBytes / 4;
    const std::string_view extension = keepsExtension ? name.substr(dot) : std::string_view();
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    const std::size_t room = maxBytes - extension.size();
    std::string_view kept;
    if (const auto whole = graphemePrefixWithin(stem, room)) {
        kept = *whole;
    } else {
        // Otherwise the stem is cut at `room` bytes and moved back to the start of a UTF-8
        // character.
        std::size_t cut = std::min(room, stem.size());
        // A UTF-8 continuation byte (10xxxxxx) at the cut would split its sequence.
        while (cut > 0 && cut < stem.size() &&
               (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        kept = stem.substr(0, cut);
    }
    return std::string(kept) + std::string(extension);
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Only ASCII letters change; bytes of UTF-8 sequences are 0x80 or above and pass through.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace vx
