#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workspace/PanelKind.h"

namespace vx {

class BannerView;
class Platform;
class Settings;
class WebView;

// Looks at a panel's current page a while after it loaded, for sites that do not work inside an
// embedded view: the chat site that lost its device link is repaired once (its stored data
// cleared, the page loaded again), and then offered elsewhere; a streaming site that refuses
// this browser is offered in the user's browser. Offers are banners at the bottom of the panel.
// Held by a shared_ptr (its timers hold it weakly); main thread only.
class PanelPageChecks : public std::enable_shared_from_this<PanelPageChecks> {
public:
    static constexpr std::array<double, 2> kDelays{1.5, 5.0};
    static constexpr const char* kWhatsAppSite = "WhatsApp";
    static constexpr const char* kRelinkText = "WhatsApp couldn't keep its link in this window.";
    static constexpr const char* kTryAgainButton = "Try again";
    static constexpr const char* kWhatsAppAppButton = "WhatsApp app";
    static constexpr const char* kYourBrowserButton = "Your browser";
    static constexpr const char* kUnsupportedSuffix =
        " plays only in your browser or its own app, not inside other apps.";
    static constexpr const char* kOpenInBrowserButton = "Open in your browser";
    // Where the chat application is, and its download page when it is not there.
    static constexpr const char* kWhatsAppAppKey = "vx.panel.whatsapp.app";
    static constexpr const char* kWhatsAppDownloadKey = "vx.panel.whatsapp.download";
    static constexpr const char* kWhatsAppAppDefault = "whatsapp://";
    static constexpr const char* kWhatsAppDownloadDefault = "https://www.whatsapp.com/download";
    static constexpr double kReloadTimeoutSeconds = 60;

    // What the checks need of their panel.
    struct Panel {
        PanelKind kind = PanelKind::ai;
        // The page of the panel's current site; none while none is shown.
        std::function<WebView*()> currentPage;
        // The chat site's start address.
        std::string whatsAppAddress;
        // Opens the current page (or its site's start address) in the user's browser.
        std::function<void()> openInBrowser;
    };

    PanelPageChecks(Platform& platform, const Settings& settings, BannerView& banner, Panel panel);

    // After a page of `site` was selected or finished loading: one check per delay.
    void scheduleChecks(WebView& page, const std::string& site);
    // Runs the check now (what each timer does).
    void checkPage(WebView* page, const std::string& site);
    // Shows a banner in place of any other.
    struct Action {
        std::string title;
        std::function<void()> run;
    };
    void showBanner(const std::string& text, std::vector<Action> actions);
    // The close button, a site switch, "Try again".
    void hideBanner();
    // The button at `index` of the banner shown; nothing for an index outside it.
    void bannerTapped(int index);
    bool isBannerShown() const { return bannerShown_; }
    // The chat data was cleared once and not retried since.
    bool whatsAppReset() const { return whatsAppReset_; }

    // Opens the chat application, or its download page when the desktop cannot.
    void openWhatsAppApp();

private:
    void whatsAppRelink(WebView* page);
    void offerBrowser(const std::string& site);

    Platform& platform_;
    const Settings& settings_;
    BannerView& banner_;
    const Panel panel_;
    bool bannerShown_ = false;
    std::vector<Action> actions_;
    bool whatsAppReset_ = false;
};

}  // namespace vx
