/*
 * Builds one audience screen's web view with a scheme handler of its own and loads the audience
 * page into it, reporting each finished navigation back to Audience so the screen catches up.
 * Audience calls loadView and then viewDidLoad; until a view exists, runScript does nothing.
 */
#include "services/AudienceViewController.h"

#include <utility>

#include "content/LocalScheme.h"
#include "content/OfficeApp.h"
#include "core/ThreadCheck.h"
#include "platform/Platform.h"
#include "services/Audience.h"
#include "webhost/AppContext.h"

namespace vx {

AudienceViewController::AudienceViewController(AppContext& context, Audience& audience)
    : context_(context),
      audience_(audience),
      scheme_(std::make_shared<LocalScheme>(
          context.platform.mainQueue(), context.platform.backgroundQueue(), context.paths.www,
          context.incomingDir(), context.videos, context.downloads, context.deck)) {}

AudienceViewController::~AudienceViewController() {
    // The page goes before the audience it reports to could.
    webView_.reset();
}

void AudienceViewController::loadView() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (webView_) return;
    WebViewConfiguration configuration;
    configuration.schemeHandler = scheme_;
    if (auto mapping = context_.mediaMappingUserScript()) {
        configuration.userScripts.push_back(std::move(*mapping));
    }
    // The controller is the view's delegate, so didFinishNavigation reaches it.
    configuration.delegate = this;
    configuration.inlineMediaPlayback = true;
    // Media in the page may play inline and start without a user gesture.
    configuration.mediaPlaybackNeedsUserGesture = false;
    configuration.inspectable = true;
    configuration.blackBackground = true;
    webView_ = context_.platform.makeWebView(std::move(configuration));
}

void AudienceViewController::viewDidLoad() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (webView_) webView_->load(appURL(kPagePath), kLoadTimeoutSeconds);
}

void AudienceViewController::runScript(const std::string& script) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (webView_) webView_->evaluate(script);
}

void AudienceViewController::didFinishNavigation() {
    // Runs for every finished navigation, so a reload also gets the current deck or idle again.
    audience_.pageDidLoad(*this);
}

}  // namespace vx
