#pragma once

#include <optional>
#include <string>

namespace vx {

class WebViewController;

// Opens web addresses in the in-app browser of a controller's window. This default opens nothing:
// the browser replaces it in the application context.
class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    // `query` is a search text instead of an address, when there is one.
    virtual void openBrowser(WebViewController& /*controller*/, const std::string& /*url*/,
                             const std::optional<std::string>& /*query*/, bool /*newTab*/) {}
};

}  // namespace vx
