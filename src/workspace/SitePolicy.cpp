/*
 * Turns a navigation or a response into a decision, using only the scheme lists and download
 * extensions declared on SitePolicy. Any navigation that matches no list keeps the default policy,
 * cancel.
 */
#include "workspace/SitePolicy.h"

#include <algorithm>

#include "core/Files.h"
#include "core/Url.h"

namespace vx {

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

SitePolicy SitePolicy::forNavigation(const NavigationAction& action) {
    SitePolicy decision;
    // A new-window request is answered before its scheme is read, so an address of any scheme is
    // passed on here.
    if (action.opensNewWindow) {
        // No new web view: the address loads in place, through this policy again.
        decision.loadInSameView = action.url;
        return decision;
    }
    const std::string scheme = urlScheme(action.url);
    // An address with no scheme is cancelled.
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
                            asciiLower(*response.contentDisposition).starts_with("attachment");
    if (!response.mimeTypeSupported || attachment) return true;
    if (asciiLower(response.mimeType) == "application/pdf") return true;
    // The extension is the text after the last dot. report.CSV gives csv and downloads; a name
    // with no dot, or one ending in a dot, never does.
    const auto dot = response.suggestedFileName.rfind('.');
    const std::string extension =
        dot == std::string::npos ? "" : asciiLower(response.suggestedFileName.substr(dot + 1));
    return !extension.empty() && contains(kDownloadExtensions, extension);
}

}  // namespace vx
