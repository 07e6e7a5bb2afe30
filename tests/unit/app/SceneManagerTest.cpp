/*
 * Tests SceneManager as the context's window service. It registers itself in context_.windows for
 * as long as it lives, and it defers requested windows and activations to the main queue. It also
 * releases a closed window along with its document lookup, and it routes requests for an already
 * open document to that document's window.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace vx::test {
namespace {

class SceneManagerTest : public AppFixture {};

TEST_F(SceneManagerTest, AnswersTheContextsWindowRequestsWhileItLives) {
    EXPECT_EQ(context_.windows, &scenes_);
    {
        // The newest manager takes over the context's pointer; once it is destroyed the pointer is
        // null, not handed back to scenes_.
        SceneManager other(context_, restoration_, presenter_);
        EXPECT_EQ(context_.windows, &other);
    }
    EXPECT_EQ(context_.windows, nullptr);
}

TEST_F(SceneManagerTest, ARequestedWindowOpensLaterOnTheMainQueue) {
    scenes_.start();

    scenes_.requestScene(UserActivity::window("sheets/index.html?new=1"),
                         scenes_.connectedScenes()[0]);
    // Nothing opens until the queue drains.
    EXPECT_EQ(scenes_.connectedScenes().size(), 1u);
    platform_.queue().drain();

    ASSERT_EQ(scenes_.connectedScenes().size(), 2u);
    EXPECT_EQ(shownUrls()[1], "vxoffice://app/sheets/index.html?new=1");
}

TEST_F(SceneManagerTest, ActivatePresentsTheWindowLater) {
    scenes_.start();
    auto& window = windowOf(*scenes_.connectedScenes()[0]);

    scenes_.activate(scenes_.connectedScenes()[0]);
    // The first present came from start(); activate adds a second one only later.
    EXPECT_EQ(window.presentCount(), 1);
    platform_.queue().drain();

    EXPECT_EQ(window.presentCount(), 2);
}

TEST_F(SceneManagerTest, ForgetsAClosedWindowAndItsDocument) {
    scenes_.start();
    auto controller = scenes_.connectedScenes()[0]->rootController();
    controller->setOpenDocument("7", OfficeApp::doc, "Letter");
    auto window = platform_.windowBehind(&scenes_.connectedScenes()[0]->window());
    auto view = platform_.webViewBehind(controller->webView());

    window->close();
    platform_.queue().drain();

    EXPECT_TRUE(scenes_.connectedScenes().empty());
    EXPECT_TRUE(window->released());
    // Still alive here, but without its window it shows no document.
    EXPECT_EQ(WebViewController::controller(context_, "doc:7"), nullptr);
    controller.reset();
    EXPECT_TRUE(view->released());
}

TEST_F(SceneManagerTest, NewDocumentOfAnotherAppOpensASecondWindowAndKeepsTheFirst) {
    scenes_.start();
    auto first = scenes_.connectedScenes()[0];
    webViewOf(*first).setUrl("vxoffice://app/doc/editor.html?id=7");
    first->rootController()->setOpenDocument("7", OfficeApp::doc, "Letter");

    // A new document of another app opens a second window with ?new=1 and leaves the first page
    // loaded only once.
    first->rootController()->newDocument(OfficeApp::slides);
    platform_.queue().advance(1);

    ASSERT_EQ(scenes_.connectedScenes().size(), 2u);
    EXPECT_EQ(webViewOf(*first).loads().size(), 1u);
    EXPECT_EQ(shownUrls()[1], "vxoffice://app/slides/index.html?new=1");
}

TEST_F(SceneManagerTest, ASecondRequestForAnOpenDocumentBringsItsWindowForward) {
    scenes_.start();
    auto shown = scenes_.connectedScenes()[0];
    shown->rootController()->setOpenDocument("7", OfficeApp::doc, "Letter");

    // A request whose key "doc:7" matches the open document presents that window again instead of
    // connecting a new scene.
    WebViewController::openWindow(context_, "doc/editor.html?id=7", "doc:7", {});
    platform_.queue().drain();

    EXPECT_EQ(scenes_.connectedScenes().size(), 1u);
    EXPECT_EQ(windowOf(*shown).presentCount(), 2);
}

}  // namespace
}  // namespace vx::test
