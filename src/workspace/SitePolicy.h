#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/WebView.h"

namespace vx {

// What an outside site shown inside the program may do: which navigations load, which leave for
// the desktop and which are dropped, and which responses become downloads. One rule for the
// panels' sites, the web blocks and the browser's tabs; it lives with the panels, below the
// browser, so that every one of them reaches it.
struct SitePolicy {
    static constexpr std::array<std::string_view, 5> kAllowedSchemes{"http", "https", "about",
                                                                     "data", "blob"};
    // Only these go to the desktop: a site must not start any other handler there.
    static constexpr std::array<std::string_view, 2> kDesktopSchemes{"mailto", "tel"};
    static constexpr std::array<std::string_view, 8> kDownloadExtensions{
        "docx", "xlsx", "xlsm", "pptx", "vxl", "csv", "zip", "pdf"};
    // A page asking for a new window gets its address in the same view, within this time.
    static constexpr double kLoadTimeoutSeconds = 60;

    NavigationPolicy policy = NavigationPolicy::cancel;
    // Handed to the desktop instead of loading; empty for none.
    std::string toDesktop;
    // A new window's address, loaded in the asking view instead; empty for none.
    std::string loadInSameView;

    // Decided by the URL's scheme, lower-cased.
    static SitePolicy forNavigation(const NavigationAction& action);
    // A main-frame response the engine cannot show, an attachment, a PDF or a file of the
    // download extensions.
    static bool shouldDownload(const NavigationResponse& response);

    bool operator==(const SitePolicy&) const = default;
};

}  // namespace vx
