#pragma once

#include <memory>

#include "core/Json.h"

namespace vx {

class WebViewController;

// Shows, hides or toggles the floating panels of a controller's window. This default does
// nothing: the panels replace it in the application context.
class PanelRequests {
public:
    virtual ~PanelRequests() = default;
    // `request` names the panel's "kind" and what to "show" ("toggle", ...).
    virtual void handlePanel(WebViewController& /*controller*/, const Json& /*request*/) {}
    // The AI assistant's panel, with the same request keys.
    virtual void showAssistant(WebViewController& /*controller*/, const Json& /*request*/) {}
    // Brings the shown panels of the controller's window to the front, so they stay above a
    // browser presented after them.
    virtual void raisePanels(WebViewController& /*controller*/) {}
    // Keeps `hold` until every drop of suite files that the site pages of the controller's
    // window's panels reported before now has reached the controller. Without panels it goes
    // at once.
    virtual void holdUntilDropsDelivered(WebViewController& /*controller*/,
                                         std::shared_ptr<void> /*hold*/) {}
    // The controller is going: its window's panels go with it.
    virtual void controllerClosed(WebViewController& /*controller*/) {}
};

}  // namespace vx
