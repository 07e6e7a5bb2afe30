/*
 * Checks the web view against a recording delegate over the suite's custom scheme. The delegate
 * cancels every http or https navigation and lets the rest through, and it logs each decision. It
 * answers alerts, confirms and prompts only later, by posting to the main queue, so the page must
 * wait for answers that come after the call returns. Other tests count finished navigations and
 * content-process ends, stop a load the scheme never answers, and evaluate scripts in the page or
 * in a separate named world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemeFixture.h"

namespace vx::e2e {
namespace {

// Answers the page's panels later on the main queue, as a controller showing its own dialogs does,
// and keeps the web addresses the page tries to leave for.
class RecordingDelegate final : public WebViewDelegate {
public:
    explicit RecordingDelegate(MainQueue& queue) : queue_(queue) {}

    NavigationPolicy decidePolicy(const NavigationAction& action) override {
        actions.push_back(action);
        // A prefix check: the address must start with "https:" or "http:". Custom-scheme pages are
        // allowed, so the test pages load.
        bool web = action.url.rfind("https:", 0) == 0 || action.url.rfind("http:", 0) == 0;
        return web ? NavigationPolicy::cancel : NavigationPolicy::allow;
    }
    void didFinishNavigation() override { ++finishedNavigations; }
    void contentProcessDidTerminate() override { ++terminations; }
    void runAlert(const std::string& message, std::function<void()> done) override {
        panels.push_back("alert:" + message);
        // The panel is only recorded now; `done` runs in a later turn of the main queue.
        queue_.post(std::move(done));
    }
    void runConfirm(const std::string& message, std::function<void(bool)> done) override {
        panels.push_back("confirm:" + message);
        // Only "Go on?" is confirmed; any other message, such as "Really?", is declined.
        queue_.post([done = std::move(done), ok = message == "Go on?"] { done(ok); });
    }
    void runPrompt(const std::string& message, const std::string& defaultText,
                   std::function<void(std::optional<std::string>)> done) override {
        panels.push_back("prompt:" + message + ":" + defaultText);
        std::optional<std::string> answer;
        // The prompt "Name?" with the default "Ada" answers "Ada Lovelace". "Clear me" answers the
        // empty text, and any other prompt gets no answer, which the page sees as cancel.
        if (message == "Name?") answer = defaultText + " Lovelace";
        if (message == "Clear me") answer = "";
        queue_.post([done = std::move(done), answer] { done(answer); });
    }

    bool sawAction(const std::string& url) const {
        for (const auto& action : actions) {
            if (action.url == url) return true;
        }
        return false;
    }

    std::vector<NavigationAction> actions;
    std::vector<std::string> panels;
    int finishedNavigations = 0;
    int terminations = 0;

private:
    MainQueue& queue_;
};

class WebViewTest : public SchemeFixture {
protected:
    void openWithDelegate(const std::string& path, std::shared_ptr<SchemeHandler> handler) {
        WebViewConfiguration configuration;
        configuration.schemeHandler = std::move(handler);
        // The configuration holds a raw pointer to the fixture's delegate, which lives as long as
        // the test.
        configuration.delegate = &delegate;
        shown = show(std::move(configuration));
        shown.view->load(pageUrl(path), 60);
    }

    // Built with the platform's main queue, so panel answers arrive on the queue the page runs on.
    RecordingDelegate delegate{platform.mainQueue()};
};

TEST_F(WebViewTest, PanelsAreAnsweredByTheDelegateLater) {
    openWithDelegate("test/dialogs.html", scheme);
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    EXPECT_EQ((*result)["alerted"], true);
    EXPECT_EQ((*result)["confirmed"], true);
    EXPECT_EQ((*result)["declined"], false);
    EXPECT_EQ((*result)["named"], "Ada Lovelace");
    // Cancel gives no text; clearing the field gives the empty text.
    EXPECT_EQ((*result)["cancelled"], nullptr);
    EXPECT_EQ((*result)["emptied"], "");
    // The order of panels is also checked, so the page must raise them one after another in this
    // order.
    EXPECT_EQ(delegate.panels,
              (std::vector<std::string>{"alert:Hello", "confirm:Go on?", "confirm:Really?",
                                        "prompt:Name?:Ada",
                                        "prompt:Cancel me:", "prompt:Clear me:something"}));
}

TEST_F(WebViewTest, DelegateDecidesNavigationsOfEveryFrame) {
    openWithDelegate("test/navigate.html", scheme);
    // Both outside addresses are cancelled by the delegate, so seeing them shows the decision was
    // asked for each frame.
    ASSERT_TRUE(waitFor([&] {
        return delegate.sawAction("https://inner.example/") &&
               delegate.sawAction("https://outer.example/");
    }));
    EXPECT_TRUE(delegate.sawAction(pageUrl("test/navigate.html")));
    EXPECT_TRUE(delegate.sawAction(pageUrl("test/sample.txt")));
    // A cancelled navigation leaves the page where it was.
    auto where = evaluate(*shown.view, "location.href");
    EXPECT_EQ(where.result, Json(pageUrl("test/navigate.html")));
    EXPECT_EQ(shown.view->url(), pageUrl("test/navigate.html"));
    // At least the first load finished; the cancelled ones may add nothing.
    EXPECT_GE(delegate.finishedNavigations, 1);
}

TEST_F(WebViewTest, UnansweredLoadStopsAtItsTimeOut) {
    // Nothing answers the second page: its request is dropped when the load is stopped.
    auto silent = std::make_shared<RecordingScheme>(server);
    openWithDelegate("test/sample.txt", silent);
    ASSERT_TRUE(waitFor([&] { return delegate.finishedNavigations > 0; }));
    // The first page was answered; from here on, the scheme leaves requests unanswered.
    silent->answerNothing();

    // Loaded with a short time-out of 2, so the stop comes well within the wait below.
    shown.view->load(pageUrl("test/never-answered.html"), 2);
    ASSERT_TRUE(waitFor([&] {
        auto log = silent->find("never-answered");
        return log && log->stopSeen.load();
    })) << "the stop before the answer never reached the handler";
    EXPECT_TRUE(waitFor([&] { return !shown.view->isLoading(); }));
    // The request got no status, since it was stopped before any answer.
    EXPECT_FALSE(silent->find("never-answered")->status);
}

TEST_F(WebViewTest, EndedContentProcessIsReported) {
    openWithDelegate("test/sample.txt", scheme);
    ASSERT_TRUE(waitFor([&] { return delegate.finishedNavigations > 0; }));
    shown.view->terminateContentProcess();
    // Exactly one report for one ended process.
    EXPECT_TRUE(waitFor([&] { return delegate.terminations == 1; }));
}

TEST_F(WebViewTest, EvaluatesInThePageOrInANamedWorld) {
    openWithDelegate("test/world.html", scheme);
    ASSERT_TRUE(waitFor([&] { return delegate.finishedNavigations > 0; }));

    struct Case {
        const char* script;
        const char* world;
        std::optional<Json> result;
    };
    // An empty world means the page's own. In the named world, the page's globals are not visible,
    // and a script ending in undefined gives no result rather than a JSON null.
    for (const Case& test : {
             Case{"1 + 1", "", Json(2)},
             Case{"({list: [1, 'two'], none: null})", "",
                  Json{{"list", {1, "two"}}, {"none", nullptr}}},
             Case{"undefined", "", std::nullopt},
             Case{"window.pageValue", "", Json(7)},
             Case{"typeof window.pageValue", "vx-e2e-world", Json("undefined")},
         }) {
        SCOPED_TRACE(test.script);
        auto outcome = evaluate(*shown.view, test.script, test.world);
        EXPECT_FALSE(outcome.error) << *outcome.error;
        EXPECT_EQ(outcome.result, test.result);
    }
    auto thrown = evaluate(*shown.view, "throw new Error('boom')");
    ASSERT_TRUE(thrown.error);
    // A thrown error comes back as error text that contains the exception's message.
    EXPECT_NE(thrown.error->find("boom"), std::string::npos) << *thrown.error;
}

}  // namespace
}  // namespace vx::e2e
