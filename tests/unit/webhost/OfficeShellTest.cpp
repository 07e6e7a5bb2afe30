/*
 * Tests OfficeShell over the host fixture's fake platform. Constructing a shell installs it as the
 * context's window requests, and destroying one clears them. Starting the shell opens one titled,
 * size-limited window on the start page. Requests for new windows, activation and closing take
 * effect only when the platform's main queue runs, so tests drain or advance the queue before
 * checking. Paths that are not app paths fall back to the start page. A request for a document
 * that is already open brings its window forward instead of making another.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HostFixture.h"
#include "app/OfficeShell.h"

namespace vx::test {
namespace {

// The shell opens real (fake) windows, so it replaces the recorded window requests.
class OfficeShellTest : public HostFixture {
  protected:
    // The base fixture is built first, so context_ already exists when the shell takes it.
    OfficeShellTest() : shell_(context_) {}

    // Finds the fake web view that a window shows as its content.
    FakeWebView& webViewIn(const FakeWindow& window) {
        auto view = platform_.webViewBehind(window.content());
        EXPECT_NE(view, nullptr);
        return *view;
    }

    OfficeShell shell_;
};

TEST_F(OfficeShellTest, TakesOverTheContextsWindowRequestsWhileItLives) {
    EXPECT_EQ(context_.windows, &shell_);
    { OfficeShell other(context_); }
    EXPECT_EQ(context_.windows, nullptr);
}

TEST_F(OfficeShellTest, StartOpensOneWindowOnTheStartPage) {
    shell_.start();

    ASSERT_EQ(platform_.windows().size(), 1u);
    const auto& window = *platform_.windows()[0];
    EXPECT_EQ(window.title(), "VX Office");
    EXPECT_EQ(window.minimumSize().width, 720);
    EXPECT_EQ(window.minimumSize().height, 560);
    EXPECT_EQ(window.presentCount(), 1);
    ASSERT_EQ(webViewIn(window).loads().size(), 1u);
    EXPECT_EQ(webViewIn(window).loads()[0].url, "vxoffice://app/index.html");
    ASSERT_EQ(shell_.scenes().size(), 1u);
    // The scene and its controller refer to each other: the controller reports the very scene that
    // holds it.
    EXPECT_EQ(shell_.scenes()[0]->controller()->scene(), shell_.scenes()[0]);
}

TEST_F(OfficeShellTest, OpensARequestedWindowLaterOnTheMainQueue) {
    shell_.start();

    shell_.requestScene(UserActivity::window("sheets/index.html?new=1"), shell_.scenes()[0]);
    // The request is queued, so no window appears until the queue is drained.
    EXPECT_EQ(platform_.windows().size(), 1u);
    platform_.queue().drain();

    ASSERT_EQ(platform_.windows().size(), 2u);
    EXPECT_EQ(webViewIn(*platform_.windows()[1]).loads()[0].url,
              "vxoffice://app/sheets/index.html?new=1");
}

struct RequestedPathCase {
    UserActivity activity;
    std::string url;
};

class RequestedPathTest : public OfficeShellTest,
                          public ::testing::WithParamInterface<RequestedPathCase> {};

TEST_P(RequestedPathTest, OpensTheStartPageForAnythingButAnAppPath) {
    // No requesting scene and no start call, so the requested window is the only one.
    shell_.requestScene(GetParam().activity, {});
    platform_.queue().drain();

    ASSERT_EQ(platform_.windows().size(), 1u);
    EXPECT_EQ(webViewIn(*platform_.windows()[0]).loads()[0].url, GetParam().url);
}

// Cases, in order: an app path keeps its query; a file URL, a non-string path and an activity of
// another type each fall back to the start page.
INSTANTIATE_TEST_SUITE_P(
    Activities, RequestedPathTest,
    ::testing::Values(
        RequestedPathCase{UserActivity::window("doc/editor.html?id=7"),
                          "vxoffice://app/doc/editor.html?id=7"},
        RequestedPathCase{UserActivity::window("file:///etc/passwd"), "vxoffice://app/index.html"},
        RequestedPathCase{UserActivity{UserActivity::kWindowType, Json{{"path", 7}}},
                          "vxoffice://app/index.html"},
        RequestedPathCase{UserActivity{"com.corbanix.vxoffice.audience", Json::object()},
                          "vxoffice://app/index.html"}));

TEST_F(OfficeShellTest, ActivatePresentsTheWindowLater) {
    shell_.start();
    auto& window = *platform_.windows()[0];

    shell_.activate(shell_.scenes()[0]);
    // Activation waits for the queue too: one present from start, a second only after draining.
    EXPECT_EQ(window.presentCount(), 1);
    platform_.queue().drain();

    EXPECT_EQ(window.presentCount(), 2);
}

TEST_F(OfficeShellTest, ForgetsAClosedWindowAndItsDocument) {
    shell_.start();
    auto controller = shell_.scenes()[0]->controller();
    controller->setOpenDocument("7", OfficeApp::doc, "Letter");
    auto& window = *platform_.windows()[0];
    auto& view = webViewIn(window);

    window.close();
    platform_.queue().drain();

    EXPECT_TRUE(shell_.scenes().empty());
    // The closed window's scene is dropped and its window released once the queue runs.
    EXPECT_TRUE(window.released());
    // Still alive here, but without its window it shows no document.
    EXPECT_EQ(WebViewController::controller(context_, "doc:7"), nullptr);
    // Dropping the test's last reference to the controller is what releases its web view.
    controller.reset();
    EXPECT_TRUE(view.released());
}

TEST_F(OfficeShellTest, NewDocumentOfAnotherAppOpensASecondWindowAndKeepsTheFirst) {
    shell_.start();
    auto first = shell_.scenes()[0]->controller();
    webViewOf(*first).setUrl("vxoffice://app/doc/editor.html?id=7");
    first->setOpenDocument("7", OfficeApp::doc, "Letter");

    first->newDocument(OfficeApp::slides);
    platform_.queue().advance(1);

    ASSERT_EQ(shell_.scenes().size(), 2u);
    // The first window did not navigate away: it still has its single load.
    EXPECT_EQ(webViewOf(*first).loads().size(), 1u);
    EXPECT_EQ(webViewOf(*shell_.scenes()[1]->controller()).loads()[0].url,
              "vxoffice://app/slides/index.html?new=1");
}

TEST_F(OfficeShellTest, ASecondRequestForAnOpenDocumentBringsItsWindowForward) {
    shell_.start();
    auto shown = shell_.scenes()[0];
    shown->controller()->setOpenDocument("7", OfficeApp::doc, "Letter");

    WebViewController::openWindow(context_, "doc/editor.html?id=7", "doc:7", {});
    platform_.queue().drain();

    // The key "doc:7" matches the document shown in the existing scene, so no scene is added and
    // the window is presented a second time.
    EXPECT_EQ(shell_.scenes().size(), 1u);
    EXPECT_EQ(shown->window().title(), "VX Office");
    EXPECT_EQ(platform_.windows()[0]->presentCount(), 2);
}

}  // namespace
}  // namespace vx::test
