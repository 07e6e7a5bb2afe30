/*
 * Checks the table that maps file extensions to media types, and the two lists of extensions that
 * are served as plain text. Lookups ignore letter case but otherwise need the exact extension.
 * There is no leading dot and no trimming of blanks. Anything not in the table falls back to
 * application/octet-stream, and that includes the empty extension. The second test pairs each
 * extension's answer for incoming files with its answer for downloads.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "content/MimeTypes.h"

namespace vx {
namespace {

// Text formats carry a UTF-8 charset parameter, while images, fonts, video, archives and office
// formats carry none. svg also carries none, even though it is textual.
TEST(MimeTypesTest, WholeTable) {
    const std::pair<std::string_view, std::string_view> cases[] = {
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
        {"txt", "text/plain; charset=utf-8"},
        {"text", "text/plain; charset=utf-8"},
        {"log", "text/plain; charset=utf-8"},
        {"ini", "text/plain; charset=utf-8"},
        {"cfg", "text/plain; charset=utf-8"},
        {"conf", "text/plain; charset=utf-8"},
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
        // Any case.
        {"PNG", "image/png"},
        {"Mov", "video/quicktime"},
        // Everything else.
        {"", "application/octet-stream"},
        {"xhtml", "application/octet-stream"},
        {"doc", "application/octet-stream"},
        {".png", "application/octet-stream"},
        {"png ", "application/octet-stream"},
    };
    for (const auto& [extension, type] : cases) {
        // The extension is quoted in the failure message, so the empty case and the trailing-blank
        // case stay visible.
        EXPECT_EQ(mimeType(extension), type) << '"' << extension << '"';
    }
}

// In these cases the download list is the incoming list plus js, mjs and css, so every incoming
// case is also a download case. xhtml is on both lists even though its media type is the
// octet-stream fallback.
TEST(MimeTypesTest, PlainTextLists) {
    struct Case {
        std::string_view extension;
        bool incoming;
        bool download;
    };
    const Case cases[] = {
        {"html", true, true},  {"htm", true, true},   {"svg", true, true},    {"xml", true, true},
        {"xhtml", true, true}, {"HTML", true, true},  {"js", false, true},    {"mjs", false, true},
        {"css", false, true},  {"CSS", false, true},  {"json", false, false}, {"png", false, false},
        {"txt", false, false}, {"mov", false, false}, {"", false, false},
    };
    for (const auto& [extension, incoming, download] : cases) {
        EXPECT_EQ(isPlainTextIncoming(extension), incoming) << extension;
        EXPECT_EQ(isPlainTextDownload(extension), download) << extension;
    }
}

}  // namespace
}  // namespace vx
