/*
 * Builds the Library's JSON records and the clipping documents as plain values, with the time and
 * random numbers supplied by the caller. item() gives every Library record its id, topic, creation
 * time and kind, and link and screenshot then add their own fields. clippingDocument wraps the
 * HTML from clippingHtml with an id and a name. Clipping text passes escapeHtml before it enters
 * markup; pictures are kept only when they start with a known data-URL prefix and contain no
 * double quote.
 */
#include "content/LibraryItem.h"

#include <array>
#include <ctime>

#include "content/TimeBasedId.h"
#include "core/Base64.h"
#include "core/Graphemes.h"
#include "core/Url.h"

namespace vx {

namespace {

// The only picture sources clippingHtml embeds; any other source, including an http image address,
// is dropped.
constexpr std::array<std::string_view, 4> kPicturePrefixes{
    "data:image/png;base64,", "data:image/jpeg;base64,", "data:image/gif;base64,",
    "data:image/webp;base64,"};

// Gives "" for a non-object, a missing member or a non-text member; callers treat "" as absent.
std::string textMember(const Json& object, std::string_view key) {
    return object.is_object() ? stringMember(object, key).value_or("") : std::string();
}

// Only addresses that Url::parse accepts with the http or https scheme count; any other scheme
// never becomes a link.
bool isWebAddress(std::string_view text) {
    auto url = Url::parse(text);
    return url && (url->scheme == "http" || url->scheme == "https");
}

// An empty topic files the record under kUnclassified.
Json item(std::string id, std::string_view topic, std::int64_t nowMs, const char* kind) {
    return Json{{"id", std::move(id)},
                {"topicId", topic.empty() ? LibraryItem::kUnclassified : std::string(topic)},
                {"createdAt", LibraryItem::isoTime(nowMs)},
                {"kind", kind}};
}

}  // namespace

std::string LibraryItem::isoTime(std::int64_t ms) {
    // Floor division, so times before the epoch round down: -1 ms gives (-1-999)/1000 = -1 second,
    // where ms/1000 would give 0.
    std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The single quote is left as is, so the output fits element text and double-quoted attributes
// only.
std::string LibraryItem::escapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

Json LibraryItem::link(std::string_view url, std::string_view pageUrl, std::int64_t nowMs) {
    // A link has no topic, so it is always filed under kUnclassified.
    auto record = item(timeBasedId("l", nowMs), {}, nowMs, "link");
    record["url"] = url;
    record["title"] = url;
    record["pageUrl"] = pageUrl;
    return record;
}

Json LibraryItem::screenshot(std::string_view png, std::string_view title, std::string_view pageUrl,
                             std::string_view topic, std::int64_t nowMs, int random) {
    auto record = item(timeBasedId("s", nowMs, std::to_string(random)), topic, nowMs, "image");
    // png holds raw bytes, which are base64-encoded into the data URL.
    record["imageUrl"] = "data:image/png;base64," + base64::encode(png);
    record["title"] = "Screenshot: " + std::string(title);
    record["pageUrl"] = pageUrl;
    record["note"] = "Screenshot";
    return record;
}

std::string LibraryItem::clippingHtml(const Json& clipping) {
    std::string html;
    const auto title = textMember(clipping, "title");
    if (!title.empty()) html += "<h1>" + escapeHtml(title) + "</h1>";
    const auto text = textMember(clipping, "text");
    std::size_t start = 0;
    // The `<=` gives an empty text, or a text ending in '\n', one last pass; start = size + 1 ends
    // the loop. For "a\n\nb", the lines are "a", "" and "b", which give two paragraphs.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            html += "<p>" + escapeHtml(line) + "</p>";
        }
        start = end + 1;
    }
    const auto images = clipping.is_object() ? clipping.find("images") : clipping.end();
    if (clipping.is_object() && images != clipping.end() && images->is_array()) {
        for (const auto& entry : *images) {
            if (!entry.is_string()) continue;
            const auto& picture = entry.get_ref<const std::string&>();
            bool known = false;
            for (auto prefix : kPicturePrefixes) known = known || picture.starts_with(prefix);
            // Pictures are inserted without escaping, so any picture containing a double quote,
            // which would end the src attribute, is skipped.
            if (!known || picture.find('"') != std::string::npos) continue;
            html += "<p><img src=\"" + picture + "\" style=\"max-width:100%\"></p>";
        }
    }
    const auto source = textMember(clipping, "source");
    if (isWebAddress(source)) {
        // The source is escaped once and used both as the href and as the shown text.
        const auto shown = escapeHtml(source);
        html += "<p><a href=\"" + shown + "\">" + shown + "</a></p>";
    }
    return html.empty() ? "<p><br></p>" : html;
}

Json LibraryItem::clippingDocument(const Json& clipping, std::int64_t nowMs, int random) {
    const auto title = textMember(clipping, "title");
    // A missing or empty title keeps kClippingName; otherwise the name is at most the title's
    // first kClippingNameCharacters (80) grapheme clusters.
    std::string name = kClippingName;
    if (!title.empty()) {
        // Text that is no UTF-8 keeps its first characters byte by byte.
        auto prefix = graphemePrefix(title, kClippingNameCharacters);
        name = prefix ? std::string(*prefix) : title.substr(0, kClippingNameCharacters);
    }
    // random goes into the id as base 36 text, where screenshot uses decimal. created and updated
    // are both nowMs as numbers, unlike the ISO text in createdAt that item() writes for Library
    // records.
    return Json{{"id", timeBasedId("d", nowMs, base36(static_cast<std::uint64_t>(random)))},
                {"name", name},
                {"html", clippingHtml(clipping)},
                {"created", nowMs},
                {"updated", nowMs}};
}

}  // namespace vx
