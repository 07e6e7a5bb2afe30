/*
 * Connects the web view's callbacks to shared helpers. Navigation and response decisions come from
 * SitePolicy, downloads go to the download center together with the host, and sign-in requests go
 * to SiteSignIn over the host's current window.
 */
#include "workspace/SiteViewDelegate.h"

#include "platform/Platform.h"
#include "webhost/DownloadCenter.h"
#include "webhost/WebViewController.h"
#include "workspace/SitePolicy.h"

namespace vx {

SiteViewDelegate::SiteViewDelegate(Platform& platform, DownloadCenter& downloads,
                                   std::weak_ptr<WebViewController> host, Hooks hooks)
    : desktopHandoff_(platform),
      platform_(platform),
      downloads_(downloads),
      host_(std::move(host)),
      hooks_(std::move(hooks)),
      signIn_(platform.dialogs()) {}

NavigationPolicy SiteViewDelegate::decidePolicy(const NavigationAction& action) {
    const SitePolicy decision = SitePolicy::forNavigation(action);
    // The desktop address is only offered to the handoff. The returned policy stays cancel, so the
    // view itself never loads it.
    if (!decision.toDesktop.empty()) desktopHandoff_.offer(action);
    if (!decision.loadInSameView.empty()) {
        // After the engine is done with the page's own call, which would otherwise stop it.
        platform_.mainQueue().post(
            [alive = std::weak_ptr<const bool>(alive_), this, url = decision.loadInSameView] {
                if (alive.expired()) return;
                if (WebView* view = hooks_.view ? hooks_.view() : nullptr) {
                    view->load(url, SitePolicy::kLoadTimeoutSeconds);
                }
            });
    }
    // For a new-window request this is cancel, since the address is loaded later in place.
    return decision.policy;
}

ResponsePolicy SiteViewDelegate::decideResponse(const NavigationResponse& response) {
    return SitePolicy::shouldDownload(response) ? ResponsePolicy::download : ResponsePolicy::allow;
}

void SiteViewDelegate::downloadStarted(std::shared_ptr<Download> download) {
    downloads_.track(std::move(download), host_);
}

void SiteViewDelegate::authenticate(std::shared_ptr<AuthenticationChallenge> challenge) {
    auto host = host_.lock();
    // With the host gone there is no presenter, so only a remembered credential can answer the
    // request.
    signIn_.authenticate(challenge, host ? host->currentWindow() : nullptr);
}

void SiteViewDelegate::didFinishNavigation() {
    if (hooks_.finished) hooks_.finished();
}

}  // namespace vx
