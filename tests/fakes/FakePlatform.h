#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeBrowserView.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeFilePicker.h"
#include "fakes/FakeHttpClient.h"
#include "fakes/FakePassThroughView.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakeShareSheet.h"
#include "fakes/FakeWebView.h"
#include "fakes/FakeWebsiteData.h"
#include "fakes/FakeWindow.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/RecordingLogger.h"
#include "platform/Platform.h"

namespace vx::test {

// The in-memory platform: a manual main queue and clock, background work run inline, and
// recording web views and windows that the test can reach through the lists below.
class FakePlatform final : public Platform {
public:
    MainQueue& mainQueue() override { return queue_; }
    Clock& clock() override { return clock_; }
    WorkQueue& backgroundQueue() override {
        return holdingBackground_ ? static_cast<WorkQueue&>(heldBackground_) : background_;
    }

    // The owner gets a handle; the fake behind it stays in webViews() / windows().
    std::unique_ptr<WebView> makeWebView(WebViewConfiguration configuration) override;
    std::unique_ptr<Window> makeWindow() override;
    // The monitors set by the test; one by default.
    std::vector<Rect> monitors() override { return monitors_; }
    void setMonitors(std::vector<Rect> monitors) { monitors_ = std::move(monitors); }
    std::unique_ptr<PassThroughView> makePassThroughView() override;
    std::unique_ptr<BrowserView> makeBrowserView(BrowserViewConfiguration configuration,
                                                 BrowserViewDelegate& delegate) override;
    // Records the address; nothing is opened.
    void openURI(const std::string& uri) override { openedURIs_.push_back(uri); }
    Dialogs& dialogs() override { return dialogs_; }
    FilePicker& filePicker() override { return filePicker_; }
    Pasteboard& pasteboard() override { return pasteboard_; }
    ShareSheet& shareSheet() override { return shareSheet_; }
    HttpClient& httpClient() override { return httpClient_; }
    Logger& logger() override { return logger_; }
    WebsiteData& websiteData() override { return websiteData_; }
    AppLauncher& appLauncher() override { return appLauncher_; }
    void routeUntrackedDownloads(std::function<void(std::shared_ptr<Download>)> handler) override {
        untrackedDownloads_ = std::move(handler);
    }
    // What the engine would do with a download of no web view of ours.
    const std::function<void(std::shared_ptr<Download>)>& untrackedDownloads() const {
        return untrackedDownloads_;
    }

    ManualMainQueue& queue() { return queue_; }
    ManualClock& manualClock() { return clock_; }
    // From now on, background work asked for waits until the test runs it; until then it runs at
    // once. Work queues handed out before keep running work at once.
    HeldWorkQueue& holdBackgroundWork() {
        holdingBackground_ = true;
        return heldBackground_;
    }
    FakeDialogs& fakeDialogs() { return dialogs_; }
    FakeFilePicker& fakeFilePicker() { return filePicker_; }
    FakePasteboard& fakePasteboard() { return pasteboard_; }
    FakeShareSheet& fakeShareSheet() { return shareSheet_; }
    FakeHttpClient& fakeHttpClient() { return httpClient_; }
    RecordingLogger& recordingLogger() { return logger_; }
    FakeWebsiteData& fakeWebsiteData() { return websiteData_; }
    FakeAppLauncher& fakeAppLauncher() { return appLauncher_; }

    // Every web view and window made, oldest first.
    const std::vector<std::shared_ptr<FakeWebView>>& webViews() const { return webViews_; }
    const std::vector<std::shared_ptr<FakeWindow>>& windows() const { return windows_; }
    // The fake behind a handle this platform gave out (e.g. a window's content); none otherwise.
    std::shared_ptr<FakeWebView> webViewBehind(const WebView* handle) const;
    // The fake behind a window handle this platform gave out; none otherwise.
    std::shared_ptr<FakeWindow> windowBehind(const Window* handle) const;
    // Every browser screen made, oldest first; each valid while its browser keeps it.
    const std::vector<FakeBrowserView*>& browserViews() const { return browserViews_; }
    // Every web-view layer made, oldest first; each valid while its owner keeps it.
    const std::vector<FakePassThroughView*>& passThroughViews() const { return passThroughViews_; }
    // Every address handed to the desktop, in order.
    const std::vector<std::string>& openedURIs() const { return openedURIs_; }

private:
    ManualClock clock_;
    ManualMainQueue queue_{clock_};
    InlineWorkQueue background_;
    HeldWorkQueue heldBackground_;
    bool holdingBackground_ = false;
    std::vector<std::shared_ptr<FakeWebView>> webViews_;
    std::vector<const WebView*> webViewHandles_;
    std::vector<std::shared_ptr<FakeWindow>> windows_;
    std::vector<const Window*> windowHandles_;
    std::vector<std::string> openedURIs_;
    std::vector<FakeBrowserView*> browserViews_;
    std::vector<Rect> monitors_{Rect{0, 0, 1600, 1000}};
    std::vector<FakePassThroughView*> passThroughViews_;
    FakeDialogs dialogs_;
    FakeFilePicker filePicker_;
    FakePasteboard pasteboard_;
    FakeShareSheet shareSheet_;
    FakeHttpClient httpClient_;
    RecordingLogger logger_;
    FakeWebsiteData websiteData_;
    FakeAppLauncher appLauncher_;
    std::function<void(std::shared_ptr<Download>)> untrackedDownloads_;
};

}  // namespace vx::test
