/*
 * Hands out platform objects whose fakes stay reachable by the test. Web views and windows are
 * shared fakes wrapped in a handle the caller owns. The platform keeps each fake in one list and
 * the handle's address at the same index in a parallel list, and a handle's destructor marks its
 * fake released. The lookups pair those lists by index to find the live fake behind a handle.
 * Browser screens and pass-through layers go to the caller whole, and the platform keeps only raw
 * pointers to them.
 */
#include "fakes/FakePlatform.h"

#include <utility>

namespace vx::test {

namespace {

// What the owner of a fake web view holds: passes everything on, and marks the fake released
// when the owner lets go.
class WebViewHandle final : public WebView {
public:
    // Shares ownership of the fake with the platform's list, so the fake and its recordings
    // outlive this handle.
    explicit WebViewHandle(std::shared_ptr<FakeWebView> fake) : fake_(std::move(fake)) {}
    // Marking the fake released is what makes webViewBehind stop answering for this handle's
    // address.
    ~WebViewHandle() override { fake_->release(); }

    // Every call here passes straight to the fake, so the test sees exactly what the owner asked
    // for.
    void load(const std::string& url, double timeoutSeconds) override {
        fake_->load(url, timeoutSeconds);
    }
    void reload() override { fake_->reload(); }
    std::string url() const override { return fake_->url(); }
    void setZoom(double level) override { fake_->setZoom(level); }
    double zoom() const override { return fake_->zoom(); }
    void evaluate(const std::string& script, const std::string& world,
                  ScriptCompletion done) override {
        fake_->evaluate(script, world, std::move(done));
    }
    void callAsync(const std::string& body, const Json& arguments, ScriptCompletion done) override {
        fake_->callAsync(body, arguments, std::move(done));
    }
    void capture(Rect area, PictureCompletion done) override {
        fake_->capture(area, std::move(done));
    }
    void loadHtml(const std::string& html) override { fake_->loadHtml(html); }
    void goBack() override { fake_->goBack(); }
    void goForward() override { fake_->goForward(); }
    void stopLoading() override { fake_->stopLoading(); }
    PageState pageState() const override { return fake_->pageState(); }
    void setOnPageChanged(std::function<void(PageChange change)> changed) override {
        fake_->setOnPageChanged(std::move(changed));
    }
    void print(const std::string& jobName) override { fake_->print(jobName); }
    void download(const std::string& url) override { fake_->download(url); }

private:
    std::shared_ptr<FakeWebView> fake_;
};

class WindowHandle final : public Window {
public:
    explicit WindowHandle(std::shared_ptr<FakeWindow> fake) : fake_(std::move(fake)) {}
    // As with web views, letting go of the window marks the fake released but leaves it in
    // windows().
    ~WindowHandle() override { fake_->release(); }

    void setTitle(const std::string& title) override { fake_->setTitle(title); }
    std::string title() const override { return fake_->title(); }
    void setMinimumSize(Size size) override { fake_->setMinimumSize(size); }
    void setDefaultSize(Size size) override { fake_->setDefaultSize(size); }
    void setContent(WebView& view) override { fake_->setContent(view); }
    void present() override { fake_->present(); }
    void close() override { fake_->close(); }
    bool isActive() const override { return fake_->isActive(); }
    void setOnClosed(std::function<void()> closed) override {
        fake_->setOnClosed(std::move(closed));
    }
    void setOnActiveChanged(std::function<void()> changed) override {
        fake_->setOnActiveChanged(std::move(changed));
    }
    void setOnCloseRequest(std::function<void()> request) override {
        fake_->setOnCloseRequest(std::move(request));
    }
    std::optional<Rect> frame() const override { return fake_->frame(); }
    void setFrame(Rect frame) override { fake_->setFrame(frame); }
    void fullscreenOn(Rect monitor) override { fake_->fullscreenOn(monitor); }
    void hideMenuBar() override { fake_->hideMenuBar(); }
    std::optional<Screen> screen() const override { return fake_->screen(); }
    void showBrowser(BrowserView* browser) override { fake_->showBrowser(browser); }

private:
    std::shared_ptr<FakeWindow> fake_;
};

}  // namespace

std::unique_ptr<WebView> FakePlatform::makeWebView(WebViewConfiguration configuration) {
    auto fake = std::make_shared<FakeWebView>(std::move(configuration));
    // The fake goes in at the same index as its handle's address below. The lookups rely on the
    // two lists growing together.
    webViews_.push_back(fake);
    auto handle = std::make_unique<WebViewHandle>(fake);
    webViewHandles_.push_back(handle.get());
    return handle;
}

std::unique_ptr<BrowserView> FakePlatform::makeBrowserView(BrowserViewConfiguration configuration,
                                                           BrowserViewDelegate& delegate) {
    auto view = std::make_unique<FakeBrowserView>(std::move(configuration), delegate);
    // Only the pointer is kept; it is valid only while the caller keeps the view.
    browserViews_.push_back(view.get());
    return view;
}

std::unique_ptr<PassThroughView> FakePlatform::makePassThroughView() {
    auto layer = std::make_unique<FakePassThroughView>();
    passThroughViews_.push_back(layer.get());
    return layer;
}

std::unique_ptr<Window> FakePlatform::makeWindow() {
    auto fake = std::make_shared<FakeWindow>();
    windows_.push_back(fake);
    auto handle = std::make_unique<WindowHandle>(fake);
    windowHandles_.push_back(handle.get());
    return handle;
}

// A destroyed handle's address can be reused by a later handle. Skipping released fakes lets the
// search pass the old entry and reach the live one further on. Returns null when no live handle
// matches, including for a null handle.
std::shared_ptr<FakeWindow> FakePlatform::windowBehind(const Window* handle) const {
    for (std::size_t i = 0; i < windowHandles_.size(); ++i) {
        if (windowHandles_[i] == handle && !windows_[i]->released()) return windows_[i];
    }
    return nullptr;
}

std::shared_ptr<FakeWebView> FakePlatform::webViewBehind(const WebView* handle) const {
    for (std::size_t i = 0; i < webViewHandles_.size(); ++i) {
        if (webViewHandles_[i] == handle && !webViews_[i]->released()) return webViews_[i];
    }
    return nullptr;
}

}  // namespace vx::test
