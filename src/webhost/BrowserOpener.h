#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class Browser;
class WebView;
class WebViewController;

// Opens web addresses in the in-app browser of a controller's window, and reaches its tabs. The
// controller owns its browser, made by the factory on the first opening. Without a factory there
// is no browser at all: nothing opens, nothing is ever shown and there are no tabs.
class BrowserOpener {
public:
    // The script world of the Orb in a browser tab.
    static constexpr const char* kOrbWorld = "vx-orb";

    using Factory = std::function<std::shared_ptr<Browser>(WebViewController& host)>;

    BrowserOpener() = default;
    explicit BrowserOpener(Factory factory) : factory_(std::move(factory)) {}
    virtual ~BrowserOpener() = default;

    // `query` is a search text instead of an address, when there is one. `skipHandOver` keeps
    // the tab's first navigation in the tab even for a site VX Player would show: the player
    // itself asked for it there.
    virtual void openBrowser(WebViewController& controller, const std::string& url,
                             const std::optional<std::string>& query, bool newTab,
                             bool skipHandOver);
    // The web views of all tabs of the controller's browser, in tab order; none without a browser.
    virtual std::vector<WebView*> tabWebViews(WebViewController& controller);
    // Whether the controller's browser exists, is shown over its page and is not on its way out.
    virtual bool isShown(WebViewController& controller);
    // The web view of the shown tab of the controller's browser; none without one.
    virtual WebView* currentTabWebView(WebViewController& controller);
    // Closes the controller's shown browser, its address field giving up the focus first.
    virtual void dismiss(WebViewController& controller);
    // Shows `url` in the controller's browser: the tab that has it already, else a new one.
    // Nothing when the controller has no browser.
    virtual void openOrFocus(WebViewController& controller, const std::string& url);
    // A message over the controller's browser; nothing without one.
    virtual void toast(WebViewController& controller, const std::string& text);
    // A main menu action for the controller: true when its browser is shown and took it.
    virtual bool handleMenuAction(WebViewController& controller, std::string_view action);

private:
    Factory factory_;
};

}  // namespace vx
