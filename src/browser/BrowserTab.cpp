#include "browser/BrowserTab.h"

#include "browser/BrowserViewController.h"
#include "core/Url.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "webhost/WebViewController.h"
#include "workspace/SitePolicy.h"

namespace vx {

BrowserTab::BrowserTab(Platform& platform, DownloadCenter& downloads,
                       std::weak_ptr<WebViewController> host,
                       std::weak_ptr<BrowserViewController> browser)
    : SiteViewDelegate(platform, downloads, host,
                       Hooks{[this] { return webView_.get(); }, nullptr}),
      platform_(platform),
      host_(std::move(host)),
      browser_(std::move(browser)) {}

void BrowserTab::attach(std::unique_ptr<WebView> webView, int chip) {
    webView_ = std::move(webView);
    chip_ = chip;
}

std::string BrowserTab::name() const {
    const auto state = webView_->pageState();
    if (!state.title.empty()) return state.title;
    if (auto url = Url::parse(state.url); url && !url->host.empty()) return url->host;
    return kNewTabName;
}

std::string BrowserTab::shownAddress() const {
    auto url = webView_->url();
    return url == "about:blank" ? std::string() : url;
}

void BrowserTab::close() {
    webView_->setOnPageChanged(nullptr);
    webView_->stopLoading();
}

NavigationPolicy BrowserTab::decidePolicy(const NavigationAction& action) {
    if (!action.opensNewWindow) return SiteViewDelegate::decidePolicy(action);
    // A new window is a new tab, where the same rule holds; the engine makes no window itself.
    NavigationAction inTab = action;
    inTab.opensNewWindow = false;
    const SitePolicy decision = SitePolicy::forNavigation(inTab);
    if (!decision.toDesktop.empty()) platform_.openURI(decision.toDesktop);
    if (decision.policy == NavigationPolicy::allow) {
        // After the engine is done with the page's own call.
        platform_.mainQueue().post([browser = browser_, url = action.url] {
            if (auto self = browser.lock()) self->openTab(url);
        });
    }
    return NavigationPolicy::cancel;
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
    if (webView_) webView_->reload();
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
