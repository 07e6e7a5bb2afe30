/*
 * Runs delayed checks on a panel's page and turns their results into banner offers. scheduleChecks
 * posts one timer per entry in kDelays. Each timer calls checkPage, which runs a page script and,
 * on a true result, goes on to whatsAppRelink or offerBrowser. Both of those reach showBanner,
 * which stores the actions that bannerTapped later runs by index, and bannerShown_ stops further
 * checks while a banner is up. Every posted callback holds the object weakly, so a callback
 * arriving after the object is destroyed does nothing.
 */
#include "workspace/PanelPageChecks.h"

#include <algorithm>

#include "core/PageScripts.h"
#include "core/Settings.h"
#include "core/ThreadCheck.h"
#include "platform/BannerView.h"
#include "platform/Platform.h"

namespace vx {

namespace {

bool isTrue(const ScriptResult& result) {
    // Only a successful Boolean true counts; an error, a non-Boolean value and false all read as
    // false.
    return result.ok() && result.value() && result.value()->is_boolean() &&
           result.value()->get<bool>();
}

std::string settingOr(const Settings& settings, const char* key, const char* fallback) {
    const Json value = settings.get(key);
    // An empty stored string falls back to the default, like a missing or non-string value.
    return value.is_string() && !value.get<std::string>().empty() ? value.get<std::string>()
                                                                  : fallback;
}

bool namesWhatsApp(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        // Lower-cases ASCII letters only, so names in any letter case match the lower-case needle;
        // all other bytes pass through unchanged.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return name.find("whatsapp") != std::string::npos;
}

}  // namespace

PanelPageChecks::PanelPageChecks(Platform& platform, const Settings& settings, BannerView& banner,
                                 Panel panel)
    : platform_(platform), settings_(settings), banner_(banner), panel_(std::move(panel)) {}

void PanelPageChecks::scheduleChecks(WebView& page, const std::string& site) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    std::weak_ptr<PanelPageChecks> weak = weak_from_this();
    // Each delay gives its own independent check, at 1.5 and at 5 seconds.
    for (double delay : kDelays) {
        // The page is only compared with the current one until it proves to be it.
        platform_.mainQueue().postAfter(delay, [weak, page = &page, site] {
            if (auto self = weak.lock()) self->checkPage(page, site);
        });
    }
}

void PanelPageChecks::checkPage(WebView* page, const std::string& site) {
    // Stale timers stop here: the page must still be the panel's current page, and no banner may
    // be showing yet.
    if (!page || !panel_.currentPage || panel_.currentPage() != page || bannerShown_) return;
    std::weak_ptr<PanelPageChecks> weak = weak_from_this();
    // The chat-site check runs for a panel of any kind; the unsupported-browser check runs only
    // for watch panels.
    if (site == kWhatsAppSite) {
        page->evaluate(composePageScript(page_scripts::kWhatsappRelinkTest), {},
                       [weak, page](ScriptResult result) {
                           auto self = weak.lock();
                           if (self && isTrue(result)) self->whatsAppRelink(page);
                       });
        return;
    }
    if (panel_.kind != PanelKind::watch) return;
    page->evaluate(composePageScript(page_scripts::kUnsupportedBrowserTest), {},
                   [weak, site](ScriptResult result) {
                       auto self = weak.lock();
                       // bannerShown_ is checked again because the other delayed check may have
                       // shown a banner while this script was running.
                       if (self && isTrue(result) && !self->bannerShown_) self->offerBrowser(site);
                   });
}

void PanelPageChecks::whatsAppRelink(WebView* page) {
    std::weak_ptr<PanelPageChecks> weak = weak_from_this();
    // On the first failure the site's stored data is cleared and the page reloaded, with no
    // banner. While whatsAppReset_ stays true, a later failure shows the relink banner instead.
    if (!whatsAppReset_) {
        whatsAppReset_ = true;
        auto& data = platform_.websiteData();
        data.fetchNames([weak, page, &data](std::vector<std::string> names) {
            std::vector<std::string> matching;
            // Keeps every website-data name that contains the chat site's name, in any letter
            // case.
            std::copy_if(names.begin(), names.end(), std::back_inserter(matching), namesWhatsApp);
            // Loaded again even when nothing matched.
            data.remove(matching, [weak, page] {
                auto self = weak.lock();
                if (self) page->load(self->panel_.whatsAppAddress, kReloadTimeoutSeconds);
            });
        });
        return;
    }
    showBanner(kRelinkText, {{kTryAgainButton,
                              [weak, page] {
                                  auto self = weak.lock();
                                  if (!self) return;
                                  // The flag is cleared before the call so that whatsAppRelink
                                  // takes the clear-and-reload branch instead of showing this
                                  // banner again.
                                  self->whatsAppReset_ = false;
                                  self->hideBanner();
                                  self->whatsAppRelink(page);
                              }},
                             {kWhatsAppAppButton,
                              [weak] {
                                  if (auto self = weak.lock()) self->openWhatsAppApp();
                              }},
                             {kYourBrowserButton, [weak] {
                                  auto self = weak.lock();
                                  if (self && self->panel_.openInBrowser)
                                      self->panel_.openInBrowser();
                              }}});
}

void PanelPageChecks::offerBrowser(const std::string& site) {
    std::weak_ptr<PanelPageChecks> weak = weak_from_this();
    // kUnsupportedSuffix begins with a space, so the site name and the sentence join as one line
    // of text.
    showBanner(site + kUnsupportedSuffix, {{kOpenInBrowserButton, [weak] {
                                                auto self = weak.lock();
                                                if (self && self->panel_.openInBrowser) {
                                                    self->panel_.openInBrowser();
                                                }
                                            }}});
}

void PanelPageChecks::showBanner(const std::string& text, std::vector<Action> actions) {
    // Hides any banner already shown, so the view and actions_ never hold two banners at once.
    hideBanner();
    std::vector<std::string> titles;
    for (const auto& action : actions) titles.push_back(action.title);
    // Titles and actions keep the same order, so an index tapped in the view picks the matching
    // action.
    actions_ = std::move(actions);
    bannerShown_ = true;
    std::weak_ptr<PanelPageChecks> weak = weak_from_this();
    banner_.showBanner(
        text, titles,
        [weak](int index) {
            if (auto self = weak.lock()) self->bannerTapped(index);
        },
        [weak] {
            if (auto self = weak.lock()) self->hideBanner();
        });
}

void PanelPageChecks::hideBanner() {
    // A second call does nothing and does not touch the view.
    if (!bannerShown_) return;
    bannerShown_ = false;
    actions_.clear();
    banner_.hideBanner();
}

void PanelPageChecks::bannerTapped(int index) {
    // Ignores an index that lies beyond the actions of the banner now shown.
    if (index < 0 || static_cast<std::size_t>(index) >= actions_.size()) return;
    // Copied: the action may replace the banner and its actions.
    auto run = actions_[static_cast<std::size_t>(index)].run;
    if (run) run();
}

void PanelPageChecks::openWhatsAppApp() {
    const std::string download =
        settingOr(settings_, kWhatsAppDownloadKey, kWhatsAppDownloadDefault);
    Platform& platform = platform_;
    // The application address is launched first; only a failed launch opens the download page.
    platform_.appLauncher().launch(settingOr(settings_, kWhatsAppAppKey, kWhatsAppAppDefault),
                                   [&platform, download](bool launched) {
                                       if (!launched) platform.openURI(download);
                                   });
}

}  // namespace vx
