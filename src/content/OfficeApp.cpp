/*
 * Converts between the OfficeApp enumeration and its text forms. The raw value and title come from
 * a table indexed by the enumeration's value, and an app is found from a raw value by a linear
 * search over kAllOfficeApps. A second table maps extensions to apps, and a URL's app is named by
 * its first non-empty path component. The file also builds page paths and vxoffice URLs. The
 * tables are constant, and the video set is built once on first use, which the language makes safe
 * across threads.
 */
#include "content/OfficeApp.h"

#include <algorithm>

#include "core/Files.h"
#include "core/Url.h"

namespace vx {

namespace {

// The folder name and the user-facing name of one app.
struct AppNames {
    std::string_view raw;
    std::string_view title;
};

// Indexed by the enumeration's value, in the order of kAllOfficeApps.
constexpr std::array<AppNames, 8> kAppNames = {{
    {"doc", "Document"},
    {"sheets", "Spreadsheet"},
    {"slides", "Presentation"},
    {"pdf", "PDF"},
    {"lumra", "Lumra Page"},
    {"orb", "Library"},
    {"video", "Video"},
    {"files", "Files"},
}};

// Several extensions map to the same app, and none here maps to orb or video; video extensions are
// kept in videoExtensions instead.
struct ExtensionEntry {
    std::string_view extension;
    OfficeApp app;
};

constexpr auto kExtensionTable = std::to_array<ExtensionEntry>({
    {"docx", OfficeApp::doc},   {"txt", OfficeApp::doc},     {"text", OfficeApp::doc},
    {"rtf", OfficeApp::doc},    {"md", OfficeApp::doc},      {"markdown", OfficeApp::doc},
    {"json", OfficeApp::doc},   {"xml", OfficeApp::doc},     {"html", OfficeApp::doc},
    {"htm", OfficeApp::doc},    {"yaml", OfficeApp::doc},    {"yml", OfficeApp::doc},
    {"ini", OfficeApp::doc},    {"cfg", OfficeApp::doc},     {"conf", OfficeApp::doc},
    {"log", OfficeApp::doc},    {"xlsx", OfficeApp::sheets}, {"xlsm", OfficeApp::sheets},
    {"csv", OfficeApp::sheets}, {"tsv", OfficeApp::sheets},  {"pptx", OfficeApp::slides},
    {"pdf", OfficeApp::pdf},    {"vxl", OfficeApp::lumra},   {"zip", OfficeApp::files},
});

// The cast relies on kAppNames following the enumeration's declaration order; reordering one
// without the other would silently give wrong names.
const AppNames& namesOf(OfficeApp app) {
    return kAppNames[static_cast<std::size_t>(app)];
}

}  // namespace

std::string_view rawValue(OfficeApp app) {
    return namesOf(app).raw;
}

std::string_view title(OfficeApp app) {
    return namesOf(app).title;
}

// Linear over the eight apps and case-sensitive, so "Doc" gives no app.
std::optional<OfficeApp> officeAppFromRawValue(std::string_view raw) {
    for (OfficeApp app : kAllOfficeApps) {
        if (rawValue(app) == raw) return app;
    }
    return std::nullopt;
}

std::optional<OfficeApp> officeAppFromExtension(std::string_view extension) {
    // Whole-text match only: a leading dot or a trailing blank finds nothing.
    const std::string lower = asciiLower(extension);
    for (const ExtensionEntry& entry : kExtensionTable) {
        if (entry.extension == lower) return entry.app;
    }
    return std::nullopt;
}

std::vector<std::string_view> appFileExtensions() {
    std::vector<std::string_view> extensions;
    for (const ExtensionEntry& entry : kExtensionTable) extensions.push_back(entry.extension);
    return extensions;
}

// Empty components are skipped, and only the first non-empty one decides. For the path
// "//sheets/x", the loop skips positions 0 and 1, then takes "sheets" and returns sheets. A first
// component that is no raw value gives no app, and the path "/" gives none.
std::optional<OfficeApp> officeAppFromURL(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    const std::optional<Url> parsed = Url::parse(*url);
    if (!parsed) return std::nullopt;
    const std::string path = parsed->decodedPath();
    std::size_t begin = 0;
    while (begin < path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        if (end > begin)
            return officeAppFromRawValue(std::string_view(path).substr(begin, end - begin));
        begin = end + 1;
    }
    return std::nullopt;
}

const std::set<std::string, std::less<>>& videoExtensions() {
    static const std::set<std::string, std::less<>> extensions = {"mp4", "m4v", "mov"};
    return extensions;
}

std::string appPagePath(OfficeApp app) {
    return std::string(rawValue(app)) + "/index.html";
}

std::string appURL(std::string_view pagePath) {
    std::string url = "vxoffice://app/";
    url += pagePath;
    if (!Url::parse(url)) return "vxoffice://app/index.html";
    return url;
}

}  // namespace vx
