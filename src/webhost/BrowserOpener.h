#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vx {

class WebView;
class WebViewController;

// Opens web addresses in the in-app browser of a controller's window, and reaches its tabs. This
// default is no browser at all: it opens nothing, is never shown and has no tabs. The browser
// replaces it in the application context.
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
    // Whether the controller's browser exists, is shown over its page and is not on its way out.
    virtual bool isShown(WebViewController& /*controller*/) { return false; }
    // The web view of the shown tab of the controller's browser; none without one.
    virtual WebView* currentTabWebView(WebViewController& /*controller*/) { return nullptr; }
    // Closes the controller's shown browser, its address field giving up the focus first.
    virtual void dismiss(WebViewController& /*controller*/) {}
    // Shows `url` in the controller's browser: the tab that has it already, else a new one.
    // Nothing when the controller has no browser.
    virtual void openOrFocus(WebViewController& /*controller*/, const std::string& /*url*/) {}
};

}  // namespace vx
