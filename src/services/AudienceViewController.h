#pragma once

#include <memory>
#include <string>

#include "platform/WebView.h"

namespace vx {

struct AppContext;
class Audience;
class LocalScheme;

// One audience screen: a black web view of its own showing the suite's audience page, which the
// presenter drives with scripts. Its scheme server has no documents store. Main thread only.
class AudienceViewController final : public WebViewDelegate {
public:
    static constexpr const char* kPagePath = "slides/audience.html";
    static constexpr double kLoadTimeoutSeconds = 60;

    // `audience` must outlive the controller.
    AudienceViewController(AppContext& context, Audience& audience);
    ~AudienceViewController() override;
    AudienceViewController(const AudienceViewController&) = delete;
    AudienceViewController& operator=(const AudienceViewController&) = delete;

    // Makes the web view; nothing when it exists already.
    void loadView();
    // Loads the audience page.
    void viewDidLoad();
    // None until loadView.
    WebView* webView() const { return webView_.get(); }
    // Runs `script` in the page without waiting; nothing without a web view.
    void runScript(const std::string& script);

    void didFinishNavigation() override;

private:
    AppContext& context_;
    Audience& audience_;
    std::shared_ptr<LocalScheme> scheme_;
    std::unique_ptr<WebView> webView_;
};

}  // namespace vx
