#pragma once

#include <string>
#include <vector>

#include "core/Json.h"
#include "webhost/PanelRequests.h"

namespace vx::test {

// The floating-panel requests controllers made, in order: which call ("panel", "assistant",
// "raise") and its request.
class RecordingPanels final : public PanelRequests {
public:
    struct Request {
        std::string call;
        WebViewController* controller = nullptr;
        Json request;
    };
    void handlePanel(WebViewController& controller, const Json& request) override {
        requests.push_back({"panel", &controller, request});
    }
    void showAssistant(WebViewController& controller, const Json& request) override {
        requests.push_back({"assistant", &controller, request});
    }
    void raisePanels(WebViewController& controller) override {
        requests.push_back({"raise", &controller, nullptr});
    }

    std::vector<Request> requests;
};

}  // namespace vx::test
