#include "browser/BrowserTab.h"

#include "core/Url.h"

namespace vx {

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

void BrowserTab::downloadStarted(std::shared_ptr<Download> download) {
    if (takeDownload_) {
        takeDownload_(std::move(download));
    } else {
        download->cancel();
    }
}

void BrowserTab::close() {
    webView_->setOnPageChanged(nullptr);
    webView_->stopLoading();
}

}  // namespace vx
