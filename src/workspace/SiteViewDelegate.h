#pragma once

#include <functional>
#include <memory>

#include "platform/WebView.h"
#include "webhost/DesktopHandoff.h"
#include "workspace/SiteSignIn.h"

namespace vx {

class DownloadCenter;
class Platform;
class WebViewController;

// The delegate of a web view that shows an outside site (a panel's site, a web block, a browser
// tab): navigations by the site policy, downloads to the download center, sign-in requests to
// the sign-in sheet over the host's window. Alerts, confirms and prompts keep the silent
// defaults. Main thread only; it must outlive its web view.
class SiteViewDelegate : public WebViewDelegate {
public:
    struct Hooks {
        // The web view this delegate serves; none while it is not made yet or gone.
        std::function<WebView*()> view;
        // A navigation of that web view has finished.
        std::function<void()> finished;
    };

    SiteViewDelegate(Platform& platform, DownloadCenter& downloads,
                     std::weak_ptr<WebViewController> host, Hooks hooks);

    NavigationPolicy decidePolicy(const NavigationAction& action) override;
    ResponsePolicy decideResponse(const NavigationResponse& response) override;
    void downloadStarted(std::shared_ptr<Download> download) override;
    void authenticate(std::shared_ptr<AuthenticationChallenge> challenge) override;
    void didFinishNavigation() override;

protected:
    // The mail and phone addresses this view's site may open on the desktop.
    DesktopHandoff desktopHandoff_;

private:
    Platform& platform_;
    DownloadCenter& downloads_;
    const std::weak_ptr<WebViewController> host_;
    const Hooks hooks_;
    SiteSignIn signIn_;
    // Expires with the delegate, for the work it posts.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace vx
