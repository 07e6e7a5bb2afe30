/*
 * Records what its owner asks and lets a test play the engine's part. The change methods update
 * the state pageState reports and notify the observer. Snapshot completions wait until
 * answerSnapshot, and deliverMessage routes a page message to a registered handler. After release,
 * the delegate and observer are gone, so navigation, close and change notifications reach no one.
 */
#include "fakes/FakeWebView.h"

#include <utility>

namespace vx::test {

FakeWebView::FakeWebView(WebViewConfiguration configuration)
    : configuration_(std::move(configuration)), zoom_(configuration_.zoom) {}

void FakeWebView::load(const std::string& url, double timeoutSeconds) {
    loads_.push_back(Load{url, timeoutSeconds});
    // The address is set at once, so url() shows it without any navigation step.
    url_ = url;
}

void FakeWebView::evaluate(const std::string& script, const std::string& world,
                           ScriptCompletion done) {
    scripts_.push_back(Script{script, world, std::move(done)});
}

void FakeWebView::capture(Rect area, PictureCompletion done) {
    capturedAreas_.push_back(area);
    snapshots_.push_back(std::move(done));
}

void FakeWebView::loadHtml(const std::string& html) {
    htmlLoads_.push_back(html);
    url_ = "about:blank";
}

void FakeWebView::stopLoading() {
    ++stops_;
    // loading_ is cleared without telling the observer, unlike changeLoading.
    loading_ = false;
}

PageState FakeWebView::pageState() const {
    return PageState{title_, url_, progress_, loading_, canGoBack_, canGoForward_};
}

void FakeWebView::changeTitle(std::string title) {
    title_ = std::move(title);
    if (onPageChanged_) onPageChanged_(PageChange::title);
}

void FakeWebView::changeUrl(std::string url) {
    url_ = std::move(url);
    if (onPageChanged_) onPageChanged_(PageChange::url);
}

void FakeWebView::changeLoading(bool loading, double progress) {
    loading_ = loading;
    progress_ = progress;
    if (onPageChanged_) onPageChanged_(PageChange::loading);
}

void FakeWebView::changeHistory(bool canGoBack, bool canGoForward) {
    canGoBack_ = canGoBack;
    canGoForward_ = canGoForward;
    if (onPageChanged_) onPageChanged_(PageChange::history);
}

// Snapshots are answered oldest first. An empty completion is still removed and counts as
// answered, so the result is true.
bool FakeWebView::answerSnapshot(Result<std::shared_ptr<const PagePicture>> result) {
    if (snapshots_.empty()) return false;
    auto done = std::move(snapshots_.front());
    snapshots_.erase(snapshots_.begin());
    if (done) done(std::move(result));
    return true;
}

std::vector<std::string> FakeWebView::scriptSources() const {
    std::vector<std::string> sources;
    for (const auto& script : scripts_) sources.push_back(script.source);
    return sources;
}

std::shared_ptr<ReplyCapture> FakeWebView::deliverMessage(const std::string& name, Json body,
                                                          FrameInfo frame,
                                                          const std::string& world) {
    // Only the first handler whose name and world both match gets the message; the returned
    // ReplyCapture collects its reply.
    for (const auto& handler : configuration_.messageHandlers) {
        if (handler.name != name || handler.world != world) continue;
        auto capture = std::make_shared<ReplyCapture>();
        handler.handler(ScriptMessage{std::move(body), std::move(frame)},
                        ReplyCapture::into(capture));
        return capture;
    }
    // nullptr tells the test that no handler matched, for example because the world was wrong.
    return nullptr;
}

void FakeWebView::finishNavigation() {
    if (configuration_.delegate) configuration_.delegate->didFinishNavigation();
}

void FakeWebView::commitNavigation() {
    if (configuration_.delegate) configuration_.delegate->didCommitNavigation();
}

void FakeWebView::closeItself() {
    if (configuration_.delegate) configuration_.delegate->closeRequested();
}

void FakeWebView::release() {
    released_ = true;
    // Clearing the delegate is what makes finishNavigation, commitNavigation and closeItself do
    // nothing afterwards.
    configuration_.delegate = nullptr;
    onPageChanged_ = nullptr;
}

}  // namespace vx::test
