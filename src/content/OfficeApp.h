#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The suite's eight apps. The raw value names the app's page folder under www, its folder in the
// documents store and the first path component of its page URLs. No app is an empty optional.
enum class OfficeApp { doc, sheets, slides, pdf, lumra, orb, video, files };

inline constexpr std::array<OfficeApp, 8> kAllOfficeApps = {
    OfficeApp::doc,   OfficeApp::sheets, OfficeApp::slides, OfficeApp::pdf,
    OfficeApp::lumra, OfficeApp::orb,    OfficeApp::video,  OfficeApp::files};

std::string_view rawValue(OfficeApp app);
// The name shown to the user for a thing of the app ("Document", "Spreadsheet", ...).
std::string_view title(OfficeApp app);

// Exact, case-sensitive match of a raw value.
std::optional<OfficeApp> officeAppFromRawValue(std::string_view raw);
// The app that opens files with this extension (no dot; any case), if any.
std::optional<OfficeApp> officeAppFromExtension(std::string_view extension);
// Every extension that some app opens (lower case, no dot), in the table's order.
std::vector<std::string_view> appFileExtensions();
// The app named by the first non-empty component of the URL's (percent-decoded) path.
std::optional<OfficeApp> officeAppFromURL(const std::optional<std::string>& url);

// The lower-case extensions that send a file to the video library: mp4, m4v, mov.
const std::set<std::string, std::less<>>& videoExtensions();

// The path of the app's own page: its folder and "index.html" ("doc/index.html").
std::string appPagePath(OfficeApp app);

// "vxoffice://app/" followed by the page path unchanged; the start page when that is no valid URL.
std::string appURL(std::string_view pagePath);

}  // namespace vx

// Hashing by raw value, so an app can key unordered containers.
template <>
struct std::hash<vx::OfficeApp> {
    std::size_t operator()(vx::OfficeApp app) const noexcept {
        return std::hash<std::string_view>{}(vx::rawValue(app));
    }
};
