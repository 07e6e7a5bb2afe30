#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/WebView.h"

namespace vx {

// One open tab of the browser: its page and the number of its chip in the strip. It is its
// page's delegate: what the page asks of its owner (navigation, new windows, failures, dialogs)
// is answered here, by the engine's defaults until the browser's navigation policy takes it.
class BrowserTab final : public WebViewDelegate, public std::enable_shared_from_this<BrowserTab> {
public:
    BrowserTab() = default;
    BrowserTab(const BrowserTab&) = delete;
    BrowserTab& operator=(const BrowserTab&) = delete;

    // Set once, right after the tab is made (the page needs the tab as its delegate first).
    void attach(std::unique_ptr<WebView> webView, int chip);

    WebView& webView() const { return *webView_; }
    int chip() const { return chip_; }
    // The tab's name: the page's title, else its host, else "New tab".
    std::string name() const;
    // The address the tab shows, empty for none and for the new-tab page.
    std::string shownAddress() const;

    // Stops the page and its reports; the tab is closing.
    void close();

    // Where the page's downloads go; without a taker they are cancelled.
    void setDownloadTaker(std::function<void(std::shared_ptr<Download>)> take) {
        takeDownload_ = std::move(take);
    }
    void downloadStarted(std::shared_ptr<Download> download) override;

    static constexpr const char* kNewTabName = "New tab";

private:
    std::unique_ptr<WebView> webView_;
    int chip_ = -1;
    std::function<void(std::shared_ptr<Download>)> takeDownload_;
};

}  // namespace vx
