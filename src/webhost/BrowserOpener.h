#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vx {

class WebView;
class WebViewController;

// Opens web addresses in the in-app browser of a controller's window, and reaches its tabs. This
// default opens nothing and has no tabs: the browser replaces it in the application context.
class BrowserOpener {
public:
    // The script world of the Orb in a browser tab.
    static constexpr const char* kOrbWorld = "vx-orb";

    virtual ~BrowserOpener() = default;
    // `query` is a search text instead of an address, when there is one.
    virtual void openBrowser(WebViewController& /*controller*/, const std::string& /*url*/,
                             const std::optional<std::string>& /*query*/, bool /*newTab*/) {}
    // The web views of all tabs of the controller's browser, in tab order; none without a browser.
    virtual std::vector<WebView*> tabWebViews(WebViewController& /*controller*/) { return {}; }
};

}  // namespace vx
