/*
 * One browser tab, acting as its page's delegate on top of the shared outside-site rules of
 * SiteViewDelegate. A tab either gets its page at once through attach, or only a chip and address
 * through attachLater, with attachPage supplying the page when it is first shown. Navigations, new
 * windows and main-document responses may first be offered to the player link; when the player
 * takes a site, the tab cancels or ignores the load and the browser shows a toast. Host and
 * browser are held weakly, so queued work and menu actions check that they still exist.
 */
#include "browser/BrowserTab.h"

#include <utility>

#include "browser/BrowserViewController.h"
#include "core/Url.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "shared/LineProtocol.h"
#include "webhost/PlayerLink.h"
#include "webhost/WebViewController.h"
#include "workspace/SitePolicy.h"

namespace vx {

// The hook handed to SiteViewDelegate reads webView_ at each call, so it yields null until a page
// is attached.
BrowserTab::BrowserTab(Platform& platform, DownloadCenter& downloads, PlayerLink& player,
                       std::weak_ptr<WebViewController> host,
                       std::weak_ptr<BrowserViewController> browser)
    : SiteViewDelegate(platform, downloads, host,
                       Hooks{[this] { return webView_.get(); }, nullptr}),
      platform_(platform),
      player_(player),
      host_(std::move(host)),
      browser_(std::move(browser)) {}

void BrowserTab::attach(std::unique_ptr<WebView> webView, int chip) {
    webView_ = std::move(webView);
    chip_ = chip;
}

void BrowserTab::attachLater(int chip, std::string address) {
    chip_ = chip;
    requested_ = std::move(address);
    waitsToLoad_ = true;
}

void BrowserTab::attachPage(std::unique_ptr<WebView> webView) {
    webView_ = std::move(webView);
}

// Recording the url before loading keeps address() answering with it while the engine has none,
// for example after a failed load.
void BrowserTab::load(const std::string& url, double timeoutSeconds) {
    requested_ = url;
    waitsToLoad_ = false;
    webView_->load(url, timeoutSeconds);
}

std::string BrowserTab::address() const {
    auto url = webView_ ? webView_->url() : std::string();
    return url.empty() ? requested_ : url;
}

std::string BrowserTab::title() const {
    return webView_ ? webView_->pageState().title : std::string();
}

std::string BrowserTab::name() const {
    if (auto shown = title(); !shown.empty()) return shown;
    if (auto url = Url::parse(address()); url && !url->host.empty()) return url->host;
    return kNewTabName;
}

std::string BrowserTab::shownAddress() const {
    auto url = address();
    // about:blank is the page opened for a pop-up without an address, so it shows as an empty
    // address.
    return url == "about:blank" ? std::string() : url;
}

void BrowserTab::close() {
    // The page-changed callback is cleared first so a closing page sends no more reports; a tab
    // without a page has nothing to stop.
    if (!webView_) return;
    webView_->setOnPageChanged(nullptr);
    webView_->stopLoading();
}

bool BrowserTab::handedOver(const std::string& address) {
    const auto url = Url::parse(address);
    if (!url || url->host.empty()) return false;
    // The service is looked up before the host is checked; the link must also report itself
    // available, and the host is set on it only when all three hold.
    const auto service = player_.handOver(url->host);
    auto host = host_.lock();
    if (!service || !host || !player_.isAvailable()) return false;
    namespace lp = line_protocol;
    player_.setHost(host);
    // A player that did not take it leaves the page to the tab, without a word.
    if (!player_.send(
            Json{{lp::kCmd, lp::kShow}, {lp::kKind, service->kind}, {lp::kSite, service->site}})) {
        return false;
    }
    if (auto browser = browser_.lock()) browser->toast(service->site + kHandedOverText);
    return true;
}

NavigationPolicy BrowserTab::decidePolicy(const NavigationAction& action) {
    // The engine does not say which frame a navigation targets; its main document's response
    // does (decideResponse). A new window has no frame yet and is checked here.
    if (!action.opensNewWindow) return SiteViewDelegate::decidePolicy(action);
    // Allowed, the engine asks for the new window's view next (createWebView).
    const NavigationPolicy policy = newWindowPolicy(action);
    // Only the last allowed url is kept; a refused new window clears it, so createWebView decides
    // again.
    allowedNewWindow_ =
        policy == NavigationPolicy::allow ? std::optional(action.url) : std::nullopt;
    return policy;
}

NavigationPolicy BrowserTab::newWindowPolicy(const NavigationAction& action) {
    if (handedOver(action.url)) return NavigationPolicy::cancel;
    // The new window is judged as a main-frame navigation in this tab, where its page will live; a
    // desktop target is offered to desktopHandoff_, while the returned policy still decides.
    NavigationAction inTab = action;
    inTab.isMainFrame = true;
    inTab.opensNewWindow = false;
    const SitePolicy decision = SitePolicy::forNavigation(inTab);
    if (!decision.toDesktop.empty()) desktopHandoff_.offer(inTab);
    return decision.policy;
}

WebView* BrowserTab::createWebView(const NavigationAction& action, const WebView& opener) {
    // A link to a new window was decided just before; a page's window.open comes without a
    // decision. Without an address it opens a blank page, which its opener may write into.
    const bool decided = std::exchange(allowedNewWindow_, std::nullopt) == action.url;
    NavigationAction opened = action;
    if (opened.url.empty()) opened.url = "about:blank";
    // Example: a page's window.open with no address arrives with no prior decision, becomes
    // about:blank, and opens only if newWindowPolicy allows it.
    if (!decided && newWindowPolicy(opened) != NavigationPolicy::allow) return nullptr;
    auto browser = browser_.lock();
    return browser ? &browser->openPopUpTab(opener) : nullptr;
}

ResponsePolicy BrowserTab::decideResponse(const NavigationResponse& response) {
    // skipHandOver_ is cleared by the first main-frame response, whether or not a handover would
    // have applied, so the skip lasts one document.
    if (response.isMainFrameMainResource && !std::exchange(skipHandOver_, false) &&
        handedOver(response.url)) {
        // The tab keeps its page and address; the load ends quietly.
        return ResponsePolicy::ignore;
    }
    return SiteViewDelegate::decideResponse(response);
}

void BrowserTab::didFailNavigation(const LoadFailure& failure) {
    auto browser = browser_.lock();
    if (!browser) return;
    switch (failure.kind) {
        case LoadFailure::Kind::stopped:
            return;
        case LoadFailure::Kind::offline:
            browser->toast(kOfflineText);
            return;
        case LoadFailure::Kind::other:
            if (!failure.description.empty()) browser->toast(failure.description);
            return;
    }
}

void BrowserTab::contentProcessDidTerminate() {
    // A crashed content process is recovered by reloading the same page; a tab without a page has
    // nothing to reload.
    if (webView_) webView_->reload();
}

void BrowserTab::closeRequested() {
    // Later: closing lets go of the page whose signal this is.
    platform_.mainQueue().post([browser = browser_, weakTab = weak_from_this()] {
        auto self = browser.lock();
        auto tab = weakTab.lock();
        if (self && tab) self->closeTab(*tab);
    });
}

std::vector<PageMenuEntry> BrowserTab::linkMenu(const std::string& url) {
    // The menu can outlive the tab and the browser.
    std::weak_ptr<BrowserTab> weakTab = weak_from_this();
    // Each entry captures weak pointers and the url by value, so choosing it after the tab or
    // browser is gone does nothing.
    return {
        {kOpenInNewTabTitle,
         [browser = browser_, url] {
             if (auto self = browser.lock()) self->openTab(url);
         }},
        {kSaveLinkTitle,
         [browser = browser_, weakTab, url] {
             auto self = browser.lock();
             auto tab = weakTab.lock();
             if (self && tab) self->saveLinkToLibrary(url, tab->webView());
         }},
        {kDownloadLinkTitle,
         [weakTab, url] {
             if (auto tab = weakTab.lock()) tab->webView().download(url);
         }},
    };
}

Window* BrowserTab::dialogWindow() const {
    auto host = host_.lock();
    Window* window = host ? host->currentWindow() : nullptr;
    // One dialog at a time: a page asking while another shows gets the answer of a dismissal.
    if (!window || platform_.dialogs().isPresenting(*window)) return nullptr;
    return window;
}

std::string BrowserTab::dialogTitle() const {
    const auto url = webView_ ? Url::parse(webView_->url()) : std::nullopt;
    return url ? url->host : std::string();
}

void BrowserTab::runAlert(const std::string& message, std::function<void()> done) {
    Window* window = dialogWindow();
    // With no window to show over, done runs at once with a dismissal's answer: nothing for alert,
    // false for confirm, nullopt for prompt.
    if (!window) return done();
    platform_.dialogs().alert(*window, dialogTitle(), message, std::move(done));
}

void BrowserTab::runConfirm(const std::string& message, std::function<void(bool)> done) {
    Window* window = dialogWindow();
    if (!window) return done(false);
    platform_.dialogs().confirm(*window, dialogTitle(), message, std::move(done));
}

void BrowserTab::runPrompt(const std::string& message, const std::string& defaultText,
                           std::function<void(std::optional<std::string>)> done) {
    Window* window = dialogWindow();
    if (!window) return done(std::nullopt);
    platform_.dialogs().prompt(*window, dialogTitle(), message, defaultText, std::move(done));
}

}  // namespace vx
