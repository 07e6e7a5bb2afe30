#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/MainQueue.h"
#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GCancellable GCancellable;
typedef struct _GtkEventController GtkEventController;

namespace vx {

class GlibMainQueue;
class ScriptMessageRouter;
class WorkQueue;

// A WebKitWebView with a content manager of its own, so that every message tells which view
// sent it. Messages of the page world carry the facts of the frame that sent them (see
// ScriptMessageRouter). Main thread only.
class GtkWebView final : public WebView {
public:
    // `work` takes what is too slow for the main thread, such as parsing large messages.
    GtkWebView(WebViewConfiguration configuration, GlibMainQueue& queue, WorkQueue& work);
    ~GtkWebView() override;
    GtkWebView(const GtkWebView&) = delete;
    GtkWebView& operator=(const GtkWebView&) = delete;

    void load(const std::string& url, double timeoutSeconds) override;
    void reload() override;
    std::string url() const override;
    void setZoom(double level) override;
    double zoom() const override;
    // `done` is not called once the web view is gone.
    void evaluate(const std::string& script, const std::string& world = {},
                  ScriptCompletion done = nullptr) override;
    void callAsync(const std::string& body, const Json& arguments, ScriptCompletion done) override;
    void capture(Rect area, PictureCompletion done) override;
    // What a browser tab needs (GtkWebViewTab.cpp).
    void loadHtml(const std::string& html) override;
    void goBack() override;
    void goForward() override;
    void stopLoading() override;
    PageState pageState() const override;
    void setOnPageChanged(std::function<void(PageChange change)> changed) override;
    void print(const std::string& jobName) override;
    void download(const std::string& url) override;

    GtkWidget* widget() const;
    bool isLoading() const;
    // Ends the page's content process the way a crash would.
    void terminateContentProcess();

    // Signal handlers; `self` is the GtkWebView.
    struct Signals;
    struct PageSignals;
    struct Capture;

private:
    void cancelLoadTimer();
    void connectPageSignals();
    // Scrolls to the capture's next tile (or back where the page was, after the last) and goes
    // on from there.
    void captureNext(std::shared_ptr<Capture> capture);

    WebViewConfiguration configuration_;
    GlibMainQueue& queue_;
    GObjectPtr<WebKitUserContentManager> content_;
    std::unique_ptr<ScriptMessageRouter> router_;
    GObjectPtr<WebKitWebView> view_;
    // The engine's view of the page that opened this one, if any; only ever compared, since the
    // opener may be gone.
    const WebKitWebView* openedBy_ = nullptr;
    GObjectPtr<GCancellable> evaluations_;
    MainQueue::TimerId loadTimer_ = 0;
    // The user's presses of keys and buttons in this view so far, and what counts them (the
    // widget's).
    std::uint64_t presses_ = 0;
    GtkEventController* pressCounter_ = nullptr;
    std::function<void(PageChange)> onPageChanged_;
    // Expires with the view, so that a late completion or reply knows it is gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace vx
