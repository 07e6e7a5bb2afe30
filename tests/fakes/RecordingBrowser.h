#pragma once

#include <optional>
#include <string>
#include <vector>

#include "webhost/BrowserOpener.h"

namespace vx::test {

// The in-app browser openings that controllers asked for.
class RecordingBrowser final : public BrowserOpener {
public:
    struct Opening {
        WebViewController* controller = nullptr;
        std::string url;
        std::optional<std::string> query;
        bool newTab = false;
    };
    void openBrowser(WebViewController& controller, const std::string& url,
                     const std::optional<std::string>& query, bool newTab) override {
        openings.push_back(Opening{&controller, url, query, newTab});
    }
    std::vector<Opening> openings;
};

}  // namespace vx::test
