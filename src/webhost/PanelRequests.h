#pragma once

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
};

}  // namespace vx
