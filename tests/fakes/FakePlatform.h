#pragma once

#include <memory>
#include <vector>

#include "fakes/FakeWebView.h"
#include "fakes/FakeWindow.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"
#include "platform/Platform.h"

namespace vx::test {

// The in-memory platform: a manual main queue and clock, background work run inline, and
// recording web views and windows that the test can reach through the lists below.
class FakePlatform final : public Platform {
  public:
    MainQueue& mainQueue() override { return queue_; }
    Clock& clock() override { return clock_; }
    WorkQueue& backgroundQueue() override { return background_; }

    // The owner gets a handle; the fake behind it stays in webViews() / windows().
    std::unique_ptr<WebView> makeWebView(WebViewConfiguration configuration) override;
    std::unique_ptr<Window> makeWindow() override;

    ManualMainQueue& queue() { return queue_; }
    ManualClock& manualClock() { return clock_; }

    // Every web view and window made, oldest first.
    const std::vector<std::shared_ptr<FakeWebView>>& webViews() const { return webViews_; }
    const std::vector<std::shared_ptr<FakeWindow>>& windows() const { return windows_; }
    // The fake behind a handle this platform gave out (e.g. a window's content); none otherwise.
    std::shared_ptr<FakeWebView> webViewBehind(const WebView* handle) const;

  private:
    ManualClock clock_;
    ManualMainQueue queue_{clock_};
    InlineWorkQueue background_;
    std::vector<std::shared_ptr<FakeWebView>> webViews_;
    std::vector<const WebView*> webViewHandles_;
    std::vector<std::shared_ptr<FakeWindow>> windows_;
};

}  // namespace vx::test
