#include "BridgeFixture.h"

#include <stdexcept>

namespace vx::test {

FrameInfo mainFrame(std::string url) {
    return FrameInfo{true, std::move(url), kSuiteOrigin};
}

FrameInfo innerFrame(std::string url) {
    return FrameInfo{false, std::move(url), kSuiteOrigin};
}

BridgeFixture::BridgeFixture() : ContextFixture("vx-bridge-") {
    context_.windows = &windows_;
    context_.browser = browser_;
    shown_ = show("vxoffice://app/doc/index.html");
}

BridgeFixture::~BridgeFixture() {
    // Hosts go first: their stores finish what is queued while the folder still exists.
    shown_ = {};
    platform_.queue().drain();
}

BridgeFixture::Shown BridgeFixture::show(const std::string& pageUrl) {
    Shown shown{WebViewController::create(context_, std::nullopt),
                std::make_shared<FakeHostScene>()};
    shown.host->setScene(shown.scene);
    shown.host->loadView();
    shown.host->viewDidLoad();
    viewOf(*shown.host).setUrl(pageUrl);
    return shown;
}

std::shared_ptr<ReplyCapture> BridgeFixture::send(WebViewController& host, Json body,
                                                  FrameInfo frame) {
    auto answer = viewOf(host).deliverMessage("vx", std::move(body), std::move(frame));
    EXPECT_NE(answer, nullptr) << "no bridge handler";
    return answer ? answer : std::make_shared<ReplyCapture>();
}

std::shared_ptr<ReplyCapture> BridgeFixture::send(Json body) {
    return send(*shown_.host, std::move(body), mainFrame(viewOf(*shown_.host).url()));
}

void BridgeFixture::waitFor(const std::shared_ptr<ReplyCapture>& answer) {
    EXPECT_TRUE(platform_.queue().runUntil([&] { return answer->answers > 0; }));
}

FakeWebView& BridgeFixture::viewOf(const WebViewController& host) {
    auto fake = platform_.webViewBehind(host.webView());
    if (!fake) throw std::logic_error("the host has no web view");
    return *fake;
}

std::vector<std::string> BridgeFixture::scriptsOf(const WebViewController& host) {
    return viewOf(host).scriptSources();
}

std::vector<std::string> BridgeFixture::loadedUrls(const WebViewController& host) {
    std::vector<std::string> urls;
    for (const auto& load : viewOf(host).loads()) urls.push_back(load.url);
    return urls;
}

Json BridgeFixture::record(const std::string& name) {
    return Json{{"name", name}, {"url", "/incoming/1_" + name}, {"size", 3}, {"mime", "x/y"}};
}

}  // namespace vx::test
