/*
 * Empties the incoming folder and copies into it each file an app opens, with a single filesystem
 * copy per file. It returns one {name, url, size, mime} record per successful copy. A failed copy
 * writes one line to the console stream and is skipped, and the import as a whole still returns.
 * Each copy's name carries the file's 1-based list position, so two files with the same name get
 * distinct copies.
 */
#include "webhost/IncomingFolder.h"

#include <string>
#include <string_view>
#include <system_error>

#include "content/MimeTypes.h"
#include "core/Files.h"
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
    // A slash stays only when a whole path is escaped; in a single name it becomes "%2F".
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
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0x0F];
        }
    }
    return escaped;
}

std::string fileURL(const fs::path& file) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(file, ignored);
    // Falls back to the path as given when fs::absolute fails and returns an empty path.
    return "file://" + percentEscapePath((absolute.empty() ? file : absolute).string(), true);
}

std::optional<OfficeApp> appOpening(const fs::path& file) {
    return officeAppFromExtension(lowerExtension(file));
}

}  // namespace

IncomingFolder::IncomingFolder(fs::path folder, std::ostream& console)
    : folder_(std::move(folder)), console_(console) {}

IncomingFolder::Import IncomingFolder::refill(const std::vector<fs::path>& files) const {
    // Housekeeping: a folder that cannot be emptied or made shows up as failed copies below.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_, ignored);

    Import import;
    for (const auto& file : files) {
        // The target app is chosen before any copy, so a failed copy does not change it.
        if (!import.targetApp) import.targetApp = appOpening(file);
    }
    for (std::size_t index = 0; index < files.size(); ++index) {
        auto app = appOpening(files[index]);
        if (!app) continue;
        // Files that no app opens are skipped, but they still use up their position number.
        if (auto record = copyIn(files[index], index + 1, *app)) {
            import.records.push_back(std::move(*record));
        }
    }
    return import;
}

std::optional<Json> IncomingFolder::copyIn(const fs::path& file, std::size_t position,
                                           OfficeApp app) const {
    const std::string name = safeFileName(file.filename().string(), defaultFileName(app));
    const std::string copyName = std::to_string(position) + "_" + name;
    const fs::path copy = folder_ / copyName;

    std::error_code error;
    // With default options, copy_file fails rather than overwrite an existing file.
    fs::copy_file(file, copy, error);
    if (error) {
        console_ << "VXOffice: could not copy " << fileURL(file) << ": " << error.message()
                 << std::endl;
        return std::nullopt;
    }

    std::error_code sizeError;
    // A size that cannot be read is reported as 0 rather than failing the record.
    const auto size = fs::file_size(copy, sizeError);
    return Json{
        {"name", name},
        {"url", kUrlPrefix + percentEscapePath(copyName, false)},
        {"size", sizeError ? 0 : size},
        {"mime", mimeType(lowerExtension(file))},
    };
}

}  // namespace vx
