/*
 * Copies files opened from outside into the incoming folder, piece by piece so an import can be
 * given up between pieces. Each copy becomes a {name, url, size, mime} record that the pages load.
 * refill picks the target app, then copies each file an app opens, in list order. copyIn names the
 * file, copies it, logs a failure and builds the record. The free functions filter and remove
 * pending records by the app of their name's extension, and build the open picker's single filter.
 */
#include "webhost/IncomingFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "content/MimeTypes.h"
#include "content/ReadOnlyFile.h"
#include "core/FileDescriptor.h"
#include "core/Files.h"
#include "core/Result.h"
#include "webhost/SafeFileName.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The characters a URL path segment may hold as they are (RFC 3986 "pchar"), and "/" where the
// text is a whole path.
bool staysInPath(unsigned char byte, bool keepSlash) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9')) {
        return true;
    }
    if (byte == '/') return keepSlash;
    return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(byte)) !=
           std::string_view::npos;
}

std::string percentEscapePath(std::string_view text, bool keepSlash) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (staysInPath(byte, keepSlash)) {
            escaped += c;
        } else {
            escaped += '%';
            // Each byte that may not stay becomes "%" plus two upper-case hex digits. A space
            // (0x20) gives "%20", and the UTF-8 bytes 0xC3 0xA9 give "%C3%A9".
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0x0F];
        }
    }
    return escaped;
}

std::string fileURL(const fs::path& file) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(file, ignored);
    // If the absolute path cannot be made, the path is used as given.
    return "file://" + percentEscapePath((absolute.empty() ? file : absolute).string(), true);
}

std::optional<OfficeApp> appOpening(const fs::path& file) {
    return officeAppFromExtension(lowerExtension(file));
}

// Copies `from` to the new file `to` piece by piece. A copy that fails or is abandoned is
// removed again, so the folder never holds a part. The folder is refilled at every import, so
// the copy is not synced.
Result<CopyEnd> copyPieces(const fs::path& from, const fs::path& to,
                           const std::function<bool()>& abandoned) {
    const Result<ReadOnlyFile> source = ReadOnlyFile::open(from);
    if (!source.ok()) return Result<CopyEnd>::failure(source.error());
    // O_EXCL makes an existing name fail instead of being overwritten, and the early return leaves
    // that file in place; 0600 limits the copy to its owner.
    FileDescriptor target = FileDescriptor::open(to, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!target.valid()) return Result<CopyEnd>::failure(errnoText(errno));
    Result<CopyEnd> end = copyContents(source.value().descriptor(), target, abandoned,
                                       IncomingFolder::kCopyPieceBytes);
    const Result<void> closed = target.close();
    // A close error only spoils a copy that otherwise finished; an earlier failure or abandonment
    // is kept as it was.
    if (end.ok() && end.value() == CopyEnd::copied && !closed.ok()) {
        end = Result<CopyEnd>::failure(closed.error());
    }
    if (!end.ok() || end.value() != CopyEnd::copied) ::unlink(to.c_str());
    return end;
}

}  // namespace

IncomingFolder::IncomingFolder(fs::path folder, Logger& logger)
    : folder_(std::move(folder)), logger_(logger) {}

IncomingFolder::Import IncomingFolder::refill(const std::vector<fs::path>& files) const {
    // The predicate never holds, so the other overload is relied on to return an import here.
    return *refill(files, [] { return false; });
}

std::optional<IncomingFolder::Import> IncomingFolder::refill(
    const std::vector<fs::path>& files, const std::function<bool()>& abandoned) const {
    // Housekeeping: a folder that cannot be emptied or made shows up as failed copies below.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_, ignored);

    Import import;
    for (const auto& file : files) {
        // targetApp is taken from the whole list before any copy, so it stays set even when that
        // file's copy later fails.
        if (!import.targetApp) import.targetApp = appOpening(file);
    }
    for (std::size_t index = 0; index < files.size(); ++index) {
        auto app = appOpening(files[index]);
        if (!app) continue;
        bool gaveUp = false;
        // Positions count from 1 over the whole list: when no app opens the first file, the second
        // is still copied with the prefix "2_".
        auto record = copyIn(files[index], index + 1, *app, abandoned, gaveUp);
        // Giving up drops the whole import; copies already made stay in the folder until the next
        // refill empties it.
        if (gaveUp) return std::nullopt;
        if (record) import.records.push_back(std::move(*record));
    }
    return import;
}

std::optional<Json> IncomingFolder::copyIn(const fs::path& file, std::size_t position,
                                           OfficeApp app, const std::function<bool()>& abandoned,
                                           bool& gaveUp) const {
    const std::string name = safeFileName(file.filename().string(), defaultFileName(app));
    const std::string copyName = std::to_string(position) + "_" + name;
    const fs::path copy = folder_ / copyName;

    const Result<CopyEnd> end = copyPieces(file, copy, abandoned);
    if (!end.ok()) {
        logger_.printLine("VXOffice: could not copy " + fileURL(file) + ": " + end.error());
        return std::nullopt;
    }
    // An abandoned copy was already removed by copyPieces and is not logged.
    gaveUp = end.value() == CopyEnd::abandoned;
    if (gaveUp) return std::nullopt;

    std::error_code sizeError;
    const auto size = fs::file_size(copy, sizeError);
    // A size that cannot be read is reported as 0. The url escapes slashes too, so the copy's name
    // stays one path segment.
    return Json{
        {"name", name},
        {"url", kUrlPrefix + percentEscapePath(copyName, false)},
        {"size", sizeError ? 0 : size},
        {"mime", mimeType(lowerExtension(file))},
    };
}

std::optional<OfficeApp> appOfPendingItem(const Json& record) {
    // A record that is not an object, or has no text "name", belongs to no app.
    const auto name = record.is_object() ? stringMember(record, "name") : std::nullopt;
    if (!name) return std::nullopt;
    return appOpening(fs::path(*name));
}

bool pendingItem(const Json& record, OfficeApp app) {
    return appOfPendingItem(record) == app;
}

std::vector<Json> pendingFiles(const std::vector<Json>& pending, std::optional<OfficeApp> app) {
    std::vector<Json> belonging;
    if (!app) return belonging;
    std::copy_if(pending.begin(), pending.end(), std::back_inserter(belonging),
                 [&](const Json& record) { return pendingItem(record, *app); });
    return belonging;
}

void removePending(std::vector<Json>& pending, OfficeApp app) {
    std::erase_if(pending, [&](const Json& record) { return pendingItem(record, app); });
}

std::vector<FileFilter> openableFileFilters() {
    // All extensions go into one filter, so the picker shows every openable file together.
    FileFilter openable{"VX Office files", {}};
    for (auto extension : appFileExtensions()) openable.extensions.emplace_back(extension);
    for (const auto& extension : videoExtensions()) openable.extensions.push_back(extension);
    return {openable};
}

}  // namespace vx
