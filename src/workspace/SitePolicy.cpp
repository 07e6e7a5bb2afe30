#include "workspace/SitePolicy.h"

#include <algorithm>

namespace vx {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::string SitePolicy::schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url[0])) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        const bool digit = c >= '0' && c <= '9';
        if (!isAsciiLetter(c) && !digit && c != '+' && c != '-' && c != '.') return {};
    }
    return lowered(url.substr(0, colon));
}

SitePolicy SitePolicy::forNavigation(const NavigationAction& action) {
    SitePolicy decision;
    if (action.opensNewWindow) {
        // No new web view: the address loads in place, through this policy again.
        decision.loadInSameView = action.url;
        return decision;
    }
    const std::string scheme = schemeOf(action.url);
    if (scheme.empty()) return decision;
    if (contains(kAllowedSchemes, scheme)) {
        decision.policy = NavigationPolicy::allow;
    } else if (contains(kDesktopSchemes, scheme)) {
        decision.toDesktop = action.url;
    }
    return decision;
}

bool SitePolicy::shouldDownload(const NavigationResponse& response) {
    if (!response.isMainFrameMainResource) return false;
    const bool attachment = response.contentDisposition &&
                            lowered(*response.contentDisposition).starts_with("attachment");
    if (!response.mimeTypeSupported || attachment) return true;
    if (lowered(response.mimeType) == "application/pdf") return true;
    const auto dot = response.suggestedFileName.rfind('.');
    const std::string extension =
        dot == std::string::npos ? "" : lowered(response.suggestedFileName.substr(dot + 1));
    return !extension.empty() && contains(kDownloadExtensions, extension);
}

}  // namespace vx
