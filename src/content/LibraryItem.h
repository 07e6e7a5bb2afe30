#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Json.h"

namespace vx {

// The records the Library keeps (app orb, store "items"), as native code writes them, and the
// suite documents (app doc, store "docs") made of a web page clipping. All pure: time and random
// parts come from the caller.
struct LibraryItem {
    static constexpr const char* kStore = "items";
    static constexpr const char* kUnclassified = "unclassified";
    static constexpr const char* kClippingName = "Clipping";
    static constexpr std::size_t kClippingNameCharacters = 80;

    // {id "l…", topicId, createdAt, kind "link", url, title (the url), pageUrl}.
    static Json link(std::string_view url, std::string_view pageUrl, std::int64_t nowMs);
    // {id "s…" + `random` (100 to 999), topicId (`topic`, else unclassified), createdAt, kind
    // "image", imageUrl (a PNG data URL), title "Screenshot: " + `title`, pageUrl, note}.
    static Json screenshot(std::string_view png, std::string_view title, std::string_view pageUrl,
                           std::string_view topic, std::int64_t nowMs, int random);

    // The clipping's body: its escaped title as a heading, each line with more than spaces and
    // tabs as a paragraph, the pictures given as PNG, JPEG, GIF or WebP data URLs, and a link to
    // an http(s) source; "<p><br></p>" when nothing is left. Missing or mistyped keys of
    // `clipping` ("title", "text", "images", "source") count as empty.
    static std::string clippingHtml(const Json& clipping);
    // {id "d…" + base 36 of `random` (10000 to 99999), name, html, created, updated}.
    static Json clippingDocument(const Json& clipping, std::int64_t nowMs, int random);

    // UTC, to the second: "2026-12-17T05:40:00Z".
    static std::string isoTime(std::int64_t ms);
    // "&", "<", ">" and the double quote as entities.
    static std::string escapeHtml(std::string_view text);
};

}  // namespace vx
