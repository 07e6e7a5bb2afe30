#pragma once

#include <map>
#include <memory>
#include <optional>

#include "core/Json.h"
#include "webhost/PanelRequests.h"
#include "workspace/FloatingPanel.h"
#include "workspace/PanelKind.h"
#include "webhost/PlayerLink.h"

namespace vx {

class Platform;
class Settings;

// Where every panel request goes: to VX Player for social and streaming sites while it is
// available, else to the window's floating panel of that kind, made on first use and kept as
// long as the window's controller. Main thread only.
class PanelRouter final : public PanelRequests {
public:
    PanelRouter(Platform& platform, Settings& settings, std::shared_ptr<PlayerLink> player,
                FloatingPanel::Parts parts);

    // A request: {"kind", "site", "question", "show", "full"}; keys of another type count as
    // missing, an unknown kind is "ai".
    void handlePanel(WebViewController& controller, const Json& request) override;
    // The same request as an "ai" one.
    void showAssistant(WebViewController& controller, const Json& request) override;
    void raisePanels(WebViewController& controller) override;
    void holdUntilDropsDelivered(WebViewController& controller,
                                 std::shared_ptr<void> hold) override;
    void controllerClosed(WebViewController& controller) override;

    // The controller's panel of `kind`; none before its first request.
    std::shared_ptr<FloatingPanel> panel(WebViewController& controller, PanelKind kind) const;

    // The site a request's "site" names among `sites`: a number (truncated, within range) or a
    // text that, lower-cased without spaces, is a prefix of a site's name so written or has it
    // as its prefix (first in table order). Nothing for any other value.
    static std::optional<int> siteIndex(const Json& site, const std::vector<PanelSite>& sites);

private:
    // True when the player took the request.
    bool sendToPlayer(WebViewController& controller, PanelKind kind, const Json& request);

    Platform& platform_;
    Settings& settings_;
    const std::shared_ptr<PlayerLink> player_;
    const FloatingPanel::Parts parts_;
    // Each controller's panels by kind, in kind order.
    std::map<const WebViewController*, std::map<PanelKind, std::shared_ptr<FloatingPanel>>> panels_;
};

}  // namespace vx
