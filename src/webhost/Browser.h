#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class WebView;

// The in-app browser of one window, as its host controller and the services reach it. The host
// keeps it from its first opening until the window goes; leaving only hides it.
class Browser {
public:
    virtual ~Browser() = default;

    // Shows the browser over the host's page, then opens `url` (or searches for `query`) in the
    // current tab or a new one; with neither, a new tab with the new-tab page when `newTab`.
    // `skipHandOver`: that load stays in its tab even for a site VX Player would show.
    virtual void open(const std::string& url, const std::optional<std::string>& query, bool newTab,
                      bool skipHandOver) = 0;
    // Shown over the host's page and not on its way out.
    virtual bool isShown() const = 0;
    // The shown tab's page; none without a tab.
    virtual WebView* currentTabWebView() const = 0;
    // Every tab's page, in strip order.
    virtual std::vector<WebView*> tabWebViews() const = 0;
    // Selects the tab that shows the site of `url`, else opens `url` in a new tab.
    virtual void openOrFocus(const std::string& url) = 0;
    // A short message over the page that fades after a while.
    virtual void toast(const std::string& text) = 0;
    // Hides the browser; its tabs live on.
    virtual void leave() = 0;
    // A main menu action while the browser is in front: true when the browser has taken it.
    virtual bool handleMenuAction(std::string_view action) = 0;
};

}  // namespace vx
