#pragma once

#include <optional>
#include <string>
#include <vector>

#include "webhost/BrowserOpener.h"

namespace vx::test {

// The in-app browser openings that controllers asked for. It counts as shown over its page while
// `shown` is set (the test sets it; a dismissal clears it), with `currentTab` as its shown tab.
class RecordingBrowser final : public BrowserOpener {
public:
    struct Opening {
        WebViewController* controller = nullptr;
        std::string url;
        std::optional<std::string> query;
        bool newTab = false;
        bool skipHandOver = false;
    };
    void openBrowser(WebViewController& controller, const std::string& url,
                     const std::optional<std::string>& query, bool newTab,
                     bool skipHandOver) override {
        openings.push_back(Opening{&controller, url, query, newTab, skipHandOver});
    }
    bool isShown(WebViewController& /*controller*/) override { return shown; }
    WebView* currentTabWebView(WebViewController& /*controller*/) override { return currentTab; }
    void dismiss(WebViewController& /*controller*/) override {
        ++dismissals;
        shown = false;
    }
    void openOrFocus(WebViewController& /*controller*/, const std::string& url) override {
        focusedUrls.push_back(url);
    }
    void toast(WebViewController& /*controller*/, const std::string& text) override {
        toasts.push_back(text);
    }

    std::vector<Opening> openings;
    bool shown = false;
    WebView* currentTab = nullptr;
    int dismissals = 0;
    std::vector<std::string> focusedUrls;
    std::vector<std::string> toasts;
};

}  // namespace vx::test
