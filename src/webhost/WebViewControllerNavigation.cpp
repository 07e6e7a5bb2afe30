// The web view's navigation and panel answers of the controller.
#include <memory>
#include <utility>

#include "core/ThreadCheck.h"
#include "webhost/AppContext.h"
#include "webhost/NavigationDecision.h"
#include "webhost/WebViewController.h"

namespace vx {

// Whatever the handoff, the decision's own policy is returned; the handoff only adds a side
// effect, either opening the in-app browser or offering the action for desktop handoff.
NavigationPolicy WebViewController::decidePolicy(const NavigationAction& action) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    const auto decision = NavigationDecision::forURL(action.url);
    switch (decision.handoff) {
        case NavigationDecision::Handoff::inAppBrowser:
            openBrowser(action.url, std::nullopt, true);
            break;
        case NavigationDecision::Handoff::desktop:
            desktopHandoff_.offer(action);
            break;
        case NavigationDecision::Handoff::none:
            break;
    }
    return decision.policy;
}

void WebViewController::didCommitNavigation() {
    if (webBlocks_) webBlocks_->clear();
}

void WebViewController::didFinishNavigation() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // openCopiedFiles reads this flag to choose between running a script in the loaded page and
    // loading a new one.
    pageLoaded_ = true;
}

// After the web content process ends, a view that never had a URL loads the start page with the
// load timeout, and any other view reloads its current page; without a web view nothing happens.
void WebViewController::contentProcessDidTerminate() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (!webView_) return;
    if (webView_->url().empty()) {
        webView_->load(appURL(kStartPage), kLoadTimeoutSeconds);
    } else {
        webView_->reload();
    }
}

void WebViewController::runAlert(const std::string& message, std::function<void()> done) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto shownIn = scene();
    // Without a scene no dialog can open, so done runs at once and the page is not left waiting
    // for it.
    if (!shownIn) {
        done();
        return;
    }
    context_.platform.dialogs().alert(shownIn->window(), message,
                                      countedWhileShown(std::move(done)));
}

void WebViewController::runConfirm(const std::string& message, std::function<void(bool)> done) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto shownIn = scene();
    // With no scene, the confirm counts as declined.
    if (!shownIn) {
        done(false);
        return;
    }
    context_.platform.dialogs().confirm(shownIn->window(), message,
                                        countedWhileShown(std::move(done)));
}

void WebViewController::runPrompt(const std::string& message, const std::string& defaultText,
                                  std::function<void(std::optional<std::string>)> done) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto shownIn = scene();
    // With no scene, the prompt answers as dismissed, with no text.
    if (!shownIn) {
        done(std::nullopt);
        return;
    }
    context_.platform.dialogs().prompt(shownIn->window(), message, defaultText,
                                       countedWhileShown(std::move(done)));
}

}  // namespace vx
