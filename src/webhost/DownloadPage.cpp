/*
 * Decides whether a URL lies under the download page. Both addresses are reduced to a lower-case
 * host, a port (443 when none is written) and decoded path segments. The page's segments must then
 * lead the URL's. The page address itself comes from settings.
 */
#include "webhost/DownloadPage.h"

#include <optional>
#include <vector>

#include "core/Files.h"
#include "core/PercentEncoding.h"
#include "core/Settings.h"
#include "core/Url.h"

namespace vx {

namespace {

constexpr int kHttpsPort = 443;

bool isSlash(char c) {
    // Backslashes count as separators too, so a segment cannot hide one.
    return c == '/' || c == '\\';
}

// The decoded segments of an https path, without the empty one a closing slash leaves. Nothing for
// a path with an empty segment inside ("//"), a dot segment, or a segment that decodes to a slash.
std::optional<std::vector<std::string>> pathSegments(std::string_view path) {
    std::vector<std::string> segments;
    if (path.empty()) return segments;
    if (!isSlash(path.front())) return std::nullopt;
    path.remove_prefix(1);
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !isSlash(path[end])) ++end;
        // Each segment is decoded before the checks, so an escaped ".." or an escaped slash is
        // still caught.
        const std::string segment = percentDecode(path.substr(0, end));
        const bool last = end == path.size();
        // Example: "/a/" gives ["a"], while "/a//b" gives nothing.
        if (segment.empty() && !last) return std::nullopt;
        if (segment == "." || segment == "..") return std::nullopt;
        for (char c : segment) {
            if (isSlash(c) || c == '\0') return std::nullopt;
        }
        if (!segment.empty()) segments.push_back(segment);
        path.remove_prefix(last ? end : end + 1);
    }
    return segments;
}

struct SecureLocation {
    std::string host;
    int port = kHttpsPort;
    std::vector<std::string> segments;
};

std::optional<SecureLocation> secureLocation(std::string_view text) {
    const auto url = Url::parse(text);
    // Any user info or an empty host makes the address unusable on either side of the comparison.
    if (!url || url->scheme != "https" || url->userinfo || url->host.empty()) return std::nullopt;
    auto segments = pathSegments(url->path);
    if (!segments) return std::nullopt;
    return SecureLocation{asciiLower(url->host), url->port.value_or(kHttpsPort),
                          std::move(*segments)};
}

}  // namespace

std::string DownloadPage::address(const Settings& settings) {
    const Json value = settings.get(kSettingKey);
    // A setting that is not text falls back to the default address.
    if (value.is_string()) return value.get<std::string>();
    return kDefaultAddress;
}

bool DownloadPage::contains(std::string_view page, std::string_view url) {
    const auto folder = secureLocation(page);
    const auto target = secureLocation(url);
    if (!folder || !target) return false;
    if (folder->host != target->host || folder->port != target->port) return false;
    if (folder->segments.size() > target->segments.size()) return false;
    for (std::size_t i = 0; i < folder->segments.size(); ++i) {
        if (folder->segments[i] != target->segments[i]) return false;
    }
    return true;
}

}  // namespace vx
