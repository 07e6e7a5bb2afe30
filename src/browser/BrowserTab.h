#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"
#include "workspace/SiteViewDelegate.h"

namespace vx {

class BrowserViewController;
class DownloadCenter;
class Platform;
class PlayerLink;
class WebViewController;

// One open tab of the browser: its page and the number of its chip in the strip. It is its
// page's delegate: the shared rule for outside sites decides navigations, responses, downloads
// and sign-ins; a new window becomes a tab of its own, a failed load says why in a toast, a
// crashed page loads again, and the page's dialogs show over the window under the tab's host.
// A page of a site that VX Player shows goes to the player instead, when it takes it: a new
// window at once, a navigation at its main document's response (only then is it known to be the
// main frame's); the tab keeps what it shows and a toast says where the page went.
class BrowserTab final : public SiteViewDelegate, public std::enable_shared_from_this<BrowserTab> {
public:
    static constexpr const char* kOfflineText = "You're offline";
    // Follows the site's name in the toast of a page VX Player took.
    static constexpr const char* kHandedOverText =
        " opens in its own window (it can't play inside this browser)";

    // The entries of a link's context menu, in their order.
    static constexpr const char* kOpenInNewTabTitle = "Open in New Tab";
    static constexpr const char* kSaveLinkTitle = "Save Link to Library";
    static constexpr const char* kDownloadLinkTitle = "Download / Open in VX Office";

    BrowserTab(Platform& platform, DownloadCenter& downloads, PlayerLink& player,
               std::weak_ptr<WebViewController> host, std::weak_ptr<BrowserViewController> browser);
    BrowserTab(const BrowserTab&) = delete;
    BrowserTab& operator=(const BrowserTab&) = delete;

    // Set once, right after the tab is made (the page needs the tab as its delegate first). A
    // reopened tab gets its chip and address only: its page is made when it is first shown, so
    // that reopening many tabs costs no more than the one in front.
    void attach(std::unique_ptr<WebView> webView, int chip);
    void attachLater(int chip, std::string address);
    void attachPage(std::unique_ptr<WebView> webView);

    bool hasPage() const { return webView_ != nullptr; }
    // Only for a tab that has its page.
    WebView& webView() const { return *webView_; }
    int chip() const { return chip_; }
    // Loads `url` in the page. Until a page of it shows, it is the tab's address: a load that
    // fails (offline, an empty answer) leaves the engine with none, and the tab keeps its place.
    void load(const std::string& url, double timeoutSeconds);
    // A reopened tab whose address was not loaded yet.
    bool waitsToLoad() const { return waitsToLoad_; }
    // The page's address; while it has none, the one the tab last asked for; empty for neither.
    std::string address() const;
    // The page's title; empty for none and for a tab whose page is not made yet.
    std::string title() const;
    // The tab's name: the page's title, else the host of its address, else "New tab".
    std::string name() const;
    // The address the tab shows, empty for none and for the new-tab page.
    std::string shownAddress() const;

    // Stops the page and its reports; the tab is closing.
    void close();
    // The next main document this tab receives stays here even for a site VX Player shows (the
    // player asked for it in the browser); later ones are handed over again.
    void skipHandOverOnce() { skipHandOver_ = true; }

    // --- WebViewDelegate
    // --------------------------------------------------------------------------
    NavigationPolicy decidePolicy(const NavigationAction& action) override;
    ResponsePolicy decideResponse(const NavigationResponse& response) override;
    void didFailNavigation(const LoadFailure& failure) override;
    void contentProcessDidTerminate() override;
    // The page closed its own window: its tab closes, as the close button does.
    void closeRequested() override;
    // A new window the page asked for, after the rule of `decidePolicy` allowed it: a tab of its
    // own, whose page the opener holds a handle to.
    WebView* createWebView(const NavigationAction& action, const WebView& opener) override;
    // Open the link in a new tab, save it to the Library, download it as this page's own
    // download (to the download center, with the host).
    std::vector<PageMenuEntry> linkMenu(const std::string& url) override;
    void runAlert(const std::string& message, std::function<void()> done) override;
    void runConfirm(const std::string& message, std::function<void(bool)> done) override;
    void runPrompt(const std::string& message, const std::string& defaultText,
                   std::function<void(std::optional<std::string>)> done) override;

    static constexpr const char* kNewTabName = "New tab";

private:
    // Whether VX Player took the page at `url` instead of this tab; then the toast says so.
    bool handedOver(const std::string& url);
    // A new window to `action`'s address is a tab of its own, where the rule of a page's own
    // navigations holds: allowed, or cancelled after VX Player or the desktop took it.
    NavigationPolicy newWindowPolicy(const NavigationAction& action);
    // The window a page's dialog shows over, when it may show one now.
    Window* dialogWindow() const;
    // The host of the tab's address; empty for none.
    std::string dialogTitle() const;

    Platform& platform_;
    PlayerLink& player_;
    const std::weak_ptr<WebViewController> host_;
    const std::weak_ptr<BrowserViewController> browser_;
    std::unique_ptr<WebView> webView_;
    int chip_ = -1;
    std::string requested_;
    bool waitsToLoad_ = false;
    bool skipHandOver_ = false;
    // The address of the new window `decidePolicy` allowed last: the engine asks for its view
    // next, which needs no second decision.
    std::optional<std::string> allowedNewWindow_;
};

}  // namespace vx
