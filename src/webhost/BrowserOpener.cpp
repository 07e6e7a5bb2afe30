/*
 * Forwards each call to the browser a controller holds; only openBrowser creates one, through the
 * factory, and every other call does nothing or gives an empty result while the controller has
 * none.
 */
#include "webhost/BrowserOpener.h"

#include "webhost/Browser.h"
#include "webhost/WebViewController.h"

namespace vx {

void BrowserOpener::openBrowser(WebViewController& controller, const std::string& url,
                                const std::optional<std::string>& query, bool newTab,
                                bool skipHandOver) {
    // The browser is made once per controller and reused by later opens; when there is no factory,
    // or it gives none, nothing opens.
    if (!controller.browser() && factory_) controller.setBrowser(factory_(controller));
    if (auto* browser = controller.browser()) browser->open(url, query, newTab, skipHandOver);
}

std::vector<WebView*> BrowserOpener::tabWebViews(WebViewController& controller) {
    auto* browser = controller.browser();
    return browser ? browser->tabWebViews() : std::vector<WebView*>{};
}

bool BrowserOpener::isShown(WebViewController& controller) {
    auto* browser = controller.browser();
    return browser && browser->isShown();
}

WebView* BrowserOpener::currentTabWebView(WebViewController& controller) {
    auto* browser = controller.browser();
    return browser ? browser->currentTabWebView() : nullptr;
}

// leave() only hides the browser; its tabs live on.
void BrowserOpener::dismiss(WebViewController& controller) {
    if (auto* browser = controller.browser()) browser->leave();
}

void BrowserOpener::openOrFocus(WebViewController& controller, const std::string& url) {
    if (auto* browser = controller.browser()) browser->openOrFocus(url);
}

void BrowserOpener::toast(WebViewController& controller, const std::string& text) {
    if (auto* browser = controller.browser()) browser->toast(text);
}

bool BrowserOpener::handleMenuAction(WebViewController& controller, std::string_view action) {
    auto* browser = controller.browser();
    // A hidden browser is never asked, so the action stays with the caller.
    return browser && browser->isShown() && browser->handleMenuAction(action);
}

}  // namespace vx
