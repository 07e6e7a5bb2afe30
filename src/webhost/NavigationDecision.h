#pragma once

#include <string_view>

#include "platform/WebView.h"

namespace vx {

// What a controller does with one navigation of its web view, main frame or inner frame alike.
struct NavigationDecision {
    // Where a cancelled navigation's address goes instead.
    enum class Handoff {
        none,
        inAppBrowser,  // a new tab of the window's own browser
        desktop,       // the desktop's mail or phone application
    };

    NavigationPolicy policy = NavigationPolicy::cancel;
    Handoff handoff = Handoff::none;

    // Decided by the URL's scheme alone, compared exactly (so "HTTPS:" is no web address):
    // the suite's own pages, about, blob and data load; http and https go to the in-app browser;
    // mailto and tel to the desktop; anything else, no URL and file included, goes nowhere.
    static NavigationDecision forURL(std::string_view url);

    bool operator==(const NavigationDecision&) const = default;
};

}  // namespace vx
