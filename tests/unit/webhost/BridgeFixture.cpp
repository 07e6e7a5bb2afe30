/*
 * Sets up BridgeFixture and its helpers: it points the context at fake window requests and a
 * recording browser, and shows the start page in a controller. Messages are posted through the
 * fake web view's "vx" handler, just as a page would post them. Each helper that touches a view
 * goes through viewOf, which maps a controller's web view back to the platform's fake.
 */
#include "BridgeFixture.h"

#include <stdexcept>

namespace vx::test {

FrameInfo mainFrame(std::string url) {
    // The origin is always kSuiteOrigin, so frames made here pass the bridge's origin check; only
    // the top-frame flag and URL differ.
    return FrameInfo{true, std::move(url), kSuiteOrigin};
}

FrameInfo innerFrame(std::string url) {
    return FrameInfo{false, std::move(url), kSuiteOrigin};
}

BridgeFixture::BridgeFixture() : ContextFixture("vx-bridge-") {
    // The context fields are set before show, because WebViewController::create is handed
    // context_.
    context_.windows = &windows_;
    context_.browser = browser_;
    shown_ = show("vxoffice://app/doc/index.html");
}

BridgeFixture::~BridgeFixture() {
    // Controllers go first: their stores finish what is queued while the folder still exists.
    shown_ = {};
    platform_.queue().drain();
}

BridgeFixture::Shown BridgeFixture::show(const std::string& pageUrl) {
    Shown shown{WebViewController::create(context_, std::nullopt),
                std::make_shared<FakeWindowScene>()};
    // setUrl comes last, after the scene is attached and both loadView and viewDidLoad have run.
    shown.controller->setScene(shown.scene);
    shown.controller->loadView();
    shown.controller->viewDidLoad();
    viewOf(*shown.controller).setUrl(pageUrl);
    return shown;
}

std::shared_ptr<ReplyCapture> BridgeFixture::send(WebViewController& controller, Json body,
                                                  FrameInfo frame) {
    auto answer = viewOf(controller).deliverMessage("vx", std::move(body), std::move(frame));
    // With no "vx" handler the test records a failure, but an empty capture is still returned so
    // callers can dereference it without crashing.
    EXPECT_NE(answer, nullptr) << "no bridge handler";
    return answer ? answer : std::make_shared<ReplyCapture>();
}

std::shared_ptr<ReplyCapture> BridgeFixture::send(Json body) {
    // The frame URL is whatever the view currently shows, so after a setUrl the message comes from
    // that page.
    return send(*shown_.controller, std::move(body), mainFrame(viewOf(*shown_.controller).url()));
}

void BridgeFixture::waitFor(const std::shared_ptr<ReplyCapture>& answer) {
    EXPECT_TRUE(platform_.queue().runUntil([&] { return answer->answers > 0; }));
}

FakeWebView& BridgeFixture::viewOf(const WebViewController& controller) {
    // Throws instead of returning a null reference when the platform knows no fake for this
    // controller's web view.
    auto fake = platform_.webViewBehind(controller.webView());
    if (!fake) throw std::logic_error("the controller has no web view");
    return *fake;
}

std::vector<std::string> BridgeFixture::scriptsOf(const WebViewController& controller) {
    return viewOf(controller).scriptSources();
}

std::vector<std::string> BridgeFixture::loadedUrls(const WebViewController& controller) {
    std::vector<std::string> urls;
    for (const auto& load : viewOf(controller).loads()) urls.push_back(load.url);
    return urls;
}

Json BridgeFixture::record(const std::string& name) {
    // The url is "/incoming/1_" plus the name, which is the form SenderAppTest expects in
    // pendingFiles answers.
    return Json{{"name", name}, {"url", "/incoming/1_" + name}, {"size", 3}, {"mime", "x/y"}};
}

}  // namespace vx::test
