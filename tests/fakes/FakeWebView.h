#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/ReplyCapture.h"
#include "platform/WebView.h"

namespace vx::test {

// A web view that records what it is asked to do. The platform keeps it after its owner lets go,
// so a test can still look at it, and deliver a message that was already on its way.
class FakeWebView final : public WebView {
public:
    struct Load {
        std::string url;
        double timeoutSeconds = 0;
    };
    struct Script {
        std::string source;
        std::string world;
        ScriptCompletion done;
    };

    struct Call {
        std::string body;
        Json arguments;
        ScriptCompletion done;
    };

    explicit FakeWebView(WebViewConfiguration configuration);

    void load(const std::string& url, double timeoutSeconds) override;
    void reload() override { ++reloads_; }
    std::string url() const override { return url_; }
    void setZoom(double level) override { zoom_ = level; }
    // The zoom level set last; the configured one before that.
    double zoom() const override { return zoom_; }
    void evaluate(const std::string& script, const std::string& world,
                  ScriptCompletion done) override;
    void callAsync(const std::string& body, const Json& arguments, ScriptCompletion done) override {
        calls_.push_back(Call{body, arguments, std::move(done)});
    }
    // Held until the test answers it (answerSnapshot).
    void capture(Rect area, PictureCompletion done) override;
    // Sets the address to "about:blank", as the engine does.
    void loadHtml(const std::string& html) override;
    void goBack() override { ++backs_; }
    void goForward() override { ++forwards_; }
    void stopLoading() override;
    PageState pageState() const override;
    void setOnPageChanged(std::function<void(PageChange change)> changed) override {
        onPageChanged_ = std::move(changed);
    }
    void print(const std::string& jobName) override { printJobs_.push_back(jobName); }
    void download(const std::string& url) override { downloads_.push_back(url); }

    // What the page would report: each call sets that part and tells the observer.
    void changeTitle(std::string title);
    void changeUrl(std::string url);
    void changeLoading(bool loading, double progress);
    void changeHistory(bool canGoBack, bool canGoForward);
    const std::vector<std::string>& htmlLoads() const { return htmlLoads_; }
    int backs() const { return backs_; }
    int forwards() const { return forwards_; }
    int stops() const { return stops_; }
    const std::vector<std::string>& printJobs() const { return printJobs_; }
    const std::vector<std::string>& downloads() const { return downloads_; }
    bool observed() const { return static_cast<bool>(onPageChanged_); }

    const WebViewConfiguration& configuration() const { return configuration_; }
    const std::vector<Load>& loads() const { return loads_; }
    const std::vector<Script>& scripts() const { return scripts_; }
    // The async calls asked for, in order; their completions wait for the test.
    std::vector<Call>& calls() { return calls_; }
    // The sources of the evaluated scripts, in order.
    std::vector<std::string> scriptSources() const;
    int reloads() const { return reloads_; }
    // Snapshots asked for and not answered yet.
    std::size_t pendingSnapshots() const { return snapshots_.size(); }
    // The areas of all captures asked for, in order.
    const std::vector<Rect>& capturedAreas() const { return capturedAreas_; }
    // Answers the oldest snapshot asked for; false when none waits.
    bool answerSnapshot(Result<std::shared_ptr<const PagePicture>> result);

    // The URL a navigation would have reached (a load sets it too).
    void setUrl(std::string url) { url_ = std::move(url); }
    // Posts `body` to the handler `name` of `world`, as a page in `frame` would. Nothing when no
    // such handler is registered.
    std::shared_ptr<ReplyCapture> deliverMessage(const std::string& name, Json body,
                                                 FrameInfo frame = {},
                                                 const std::string& world = {});
    // Tells the delegate, if the owner is still there, that a navigation has finished.
    void finishNavigation();
    // The same for a navigation that has committed.
    void commitNavigation();
    // The page calls window.close(), and the engine lets it.
    void closeItself();

    // The owner has let go of the web view; the delegate is no longer called.
    void release();
    bool released() const { return released_; }

private:
    WebViewConfiguration configuration_;
    double zoom_ = 1;
    std::vector<Load> loads_;
    std::vector<Script> scripts_;
    std::vector<Call> calls_;
    std::vector<PictureCompletion> snapshots_;
    std::vector<Rect> capturedAreas_;
    std::string url_;
    int reloads_ = 0;
    std::vector<std::string> htmlLoads_;
    std::string title_;
    double progress_ = 0;
    bool loading_ = false;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    int backs_ = 0;
    int forwards_ = 0;
    int stops_ = 0;
    std::vector<std::string> printJobs_;
    std::vector<std::string> downloads_;
    std::function<void(PageChange)> onPageChanged_;
    bool released_ = false;
};

}  // namespace vx::test
