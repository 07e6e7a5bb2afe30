/*
 * Tests how WebViewController finds the controller showing a given document and how openWindow
 * relies on that lookup. showDocument gives each controller its own FakeWindowScene, and resetting
 * the returned scene pointer stands for closing that window while the controller itself lives on.
 * Lookup keys are the app name, a colon and the document id, with an empty app part for a document
 * opened without an app. Activations and new-window requests are read back from the fixture's
 * recorder.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ControllerFixture.h"
#include "fakes/FakeWindowScene.h"

namespace vx::test {
namespace {

// Controllers that show documents, each in a scene the test can close.
class DocumentWindowsTest : public ControllerFixture {
protected:
    struct Shown {
        std::shared_ptr<WebViewController> controller;
        std::shared_ptr<FakeWindowScene> scene;
    };

    // The web view is never built here; the scene is set before the document id and app, and the
    // last argument is left empty.
    Shown showDocument(std::optional<OfficeApp> app, const std::string& id) {
        Shown shown{WebViewController::create(context_, std::nullopt),
                    std::make_shared<FakeWindowScene>()};
        shown.controller->setScene(shown.scene);
        shown.controller->setOpenDocument(id, app, std::nullopt);
        return shown;
    }
};

TEST_F(DocumentWindowsTest, FindsTheControllerByAppAndId) {
    auto letter = showDocument(OfficeApp::doc, "7");
    auto deck = showDocument(OfficeApp::slides, "7");
    auto loose = showDocument(std::nullopt, "7");

    // The same id under doc, slides and no app gives three distinct matches; an unused app or a
    // trailing space matches nothing, so keys compare exactly.
    EXPECT_EQ(WebViewController::controller(context_, "slides:7"), deck.controller);
    EXPECT_EQ(WebViewController::controller(context_, "doc:7"), letter.controller);
    EXPECT_EQ(WebViewController::controller(context_, ":7"), loose.controller);
    EXPECT_EQ(WebViewController::controller(context_, "sheets:7"), nullptr);
    EXPECT_EQ(WebViewController::controller(context_, "doc:7 "), nullptr);
}

TEST_F(DocumentWindowsTest, IgnoresAControllerWhoseSceneIsGoneEvenWhileItLives) {
    auto closed = showDocument(OfficeApp::doc, "7");
    auto open = showDocument(OfficeApp::doc, "7");
    // Two controllers share doc:7; once the first one's scene is released only the second is
    // found, and after its scene goes too, none is.
    closed.scene.reset();

    EXPECT_EQ(WebViewController::controller(context_, "doc:7"), open.controller);
    open.scene.reset();
    EXPECT_EQ(WebViewController::controller(context_, "doc:7"), nullptr);
}

TEST_F(DocumentWindowsTest, IgnoresAControllerWithoutADocument) {
    auto shown = showDocument(OfficeApp::doc, "7");
    // With the document cleared there is no id or app, and the bare colon key, made of an empty
    // app and an empty id, still finds nothing.
    shown.controller->setOpenDocument(std::nullopt, std::nullopt, std::nullopt);

    EXPECT_EQ(WebViewController::controller(context_, ":"), nullptr);
}

TEST_F(DocumentWindowsTest, OpenWindowBringsTheDocumentsWindowForward) {
    auto shown = showDocument(OfficeApp::doc, "7");

    // A live window already shows doc:7, so the request only activates that scene and asks for no
    // new one.
    WebViewController::openWindow(context_, "doc/editor.html?id=7", "doc:7", {});

    ASSERT_EQ(windows_.activations.size(), 1u);
    EXPECT_EQ(windows_.activations[0].lock(), shown.scene);
    EXPECT_TRUE(windows_.sceneRequests.empty());
}

TEST_F(DocumentWindowsTest, OpenWindowAsksForANewWindowWhenNoWindowShowsTheDocument) {
    auto requester = std::make_shared<FakeWindowScene>();
    auto closed = showDocument(OfficeApp::doc, "7");
    closed.scene.reset();

    // The closed window does not count, so a new scene is requested with the page path as its
    // activity and the requester held weakly; a request with no document key also gets a new
    // window, with no requester.
    WebViewController::openWindow(context_, "doc/editor.html?id=7", "doc:7", requester);
    WebViewController::openWindow(context_, "index.html", std::nullopt, {});

    EXPECT_TRUE(windows_.activations.empty());
    ASSERT_EQ(windows_.sceneRequests.size(), 2u);
    EXPECT_EQ(windows_.sceneRequests[0].activity, UserActivity::window("doc/editor.html?id=7"));
    EXPECT_EQ(windows_.sceneRequests[0].requester.lock(), requester);
    EXPECT_EQ(windows_.sceneRequests[1].activity, UserActivity::window("index.html"));
    EXPECT_EQ(windows_.sceneRequests[1].requester.lock(), nullptr);
}

TEST_F(DocumentWindowsTest, OpenWindowDoesNothingWithoutAnyoneToOpenWindows) {
    // With no recorder in the context openWindow must return quietly; the recorder still owned by
    // the fixture stays empty.
    context_.windows = nullptr;

    WebViewController::openWindow(context_, "index.html", std::nullopt, {});

    EXPECT_TRUE(windows_.sceneRequests.empty());
}

}  // namespace
}  // namespace vx::test
