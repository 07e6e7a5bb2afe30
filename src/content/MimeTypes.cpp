/*
 * Maps a file extension to a content type by lower-casing it with asciiLower and walking a fixed
 * table from the front, with application/octet-stream as the fallback. Two shorter lists name the
 * extensions that are served as plain text instead: one for files from outside, and a longer one
 * for kept downloads that also covers script and style extensions. Both lists are checked without
 * regard to case through one helper. All tables are constexpr, so no state is shared or changed at
 * run time.
 */
#include "content/MimeTypes.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/Files.h"

namespace vx {

namespace {

// One row of the table: the extension in lower case with no dot, and the type, which for text
// types carries the utf-8 charset.
struct MimeEntry {
    std::string_view extension;
    std::string_view type;
};

// Tried in order; the first match wins.
constexpr auto kMimeTable = std::to_array<MimeEntry>({
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "application/javascript; charset=utf-8"},
    {"mjs", "application/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"txt", kPlainTextUtf8},
    {"text", kPlainTextUtf8},
    {"log", kPlainTextUtf8},
    {"ini", kPlainTextUtf8},
    {"cfg", kPlainTextUtf8},
    {"conf", kPlainTextUtf8},
    {"rtf", "application/rtf"},
    {"md", "text/markdown; charset=utf-8"},
    {"markdown", "text/markdown; charset=utf-8"},
    {"xml", "application/xml; charset=utf-8"},
    {"yaml", "application/yaml; charset=utf-8"},
    {"yml", "application/yaml; charset=utf-8"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
    {"csv", "text/csv; charset=utf-8"},
    {"tsv", "text/tab-separated-values; charset=utf-8"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"pdf", "application/pdf"},
    {"vxl", "application/vnd.vx.lumra+zip"},
    {"zip", "application/zip"},
    {"ttf", "font/ttf"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"mov", "video/quicktime"},
});

// Entries must be lower case, because holdsLowered lowers only the argument; an upper-case entry
// here could never match.
constexpr auto kPlainTextIncoming =
    std::to_array<std::string_view>({"html", "htm", "svg", "xml", "xhtml"});
// The incoming list plus js, mjs and css.
constexpr auto kPlainTextDownload =
    std::to_array<std::string_view>({"html", "htm", "svg", "xml", "xhtml", "js", "mjs", "css"});

// N is deduced from the array, so both lists share this helper despite their different lengths;
// for example, "SVG" is lowered to "svg" and found in either list.
template <std::size_t N>
bool holdsLowered(const std::array<std::string_view, N>& list, std::string_view extension) {
    const std::string lower = asciiLower(extension);
    return std::find(list.begin(), list.end(), lower) != list.end();
}

}  // namespace

// The returned view refers to a string literal with static storage, so it stays valid after the
// call returns.
std::string_view mimeType(std::string_view extension) {
    // Lowered once before the loop, so "PNG" and "png" both give image/png, while "" matches no
    // row.
    const std::string lower = asciiLower(extension);
    for (const MimeEntry& entry : kMimeTable) {
        if (entry.extension == lower) return entry.type;
    }
    return "application/octet-stream";
}

bool isPlainTextIncoming(std::string_view extension) {
    return holdsLowered(kPlainTextIncoming, extension);
}

bool isPlainTextDownload(std::string_view extension) {
    return holdsLowered(kPlainTextDownload, extension);
}

}  // namespace vx
