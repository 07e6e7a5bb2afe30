#pragma once

#include <string>
#include <vector>

namespace vx {

class Settings;

// A named outside page: a quick link of the new-tab page, or an AI assistant of the browser's
// menu.
struct NamedSite {
    std::string name;
    std::string url;

    bool operator==(const NamedSite&) const = default;
};

// The outside addresses the browser uses, each a setting with a default. A setting of the wrong
// type, or an address that is no site address (https, or http on a loopback host), reads as the
// default, so a damaged setting never sends the user somewhere unexpected.
struct BrowserSites {
    static constexpr const char* kSearchPageKey = "vx.browser.searchPage";
    // Arrays of {"name", "url"} objects.
    static constexpr const char* kQuickLinksKey = "vx.browser.quickLinks";
    static constexpr const char* kAssistantsKey = "vx.browser.assistants";

    // Where the address field and the new-tab page search, with the one query item q.
    std::string searchPage;
    std::vector<NamedSite> quickLinks;
    std::vector<NamedSite> assistants;

    static BrowserSites defaults();
    static BrowserSites read(const Settings& settings);
};

// The built-in page of a fresh tab: a search form on the search page and the quick links. It is
// loaded as text with no base address, so the tab reads "about:blank".
std::string newTabPage(const BrowserSites& sites);

}  // namespace vx
