/*
 * Tests how a connecting scene chooses its page and its kind. A requested activity wins over the
 * restored one, and paths that are not app paths fall back to the start page. An audience activity
 * yields a full-screen window with no page controller. Most tests go through SceneManager's start
 * or requestScene, draining the fake main queue because requested windows open later, and then
 * inspect the fake window and web view. The last tests cover the activation hooks the page hears
 * and the title and activity a page sets on its scene.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace vx::test {
namespace {

UserActivity audienceActivity() {
    // An audience activity carries an empty object as userInfo, so it has no path.
    return UserActivity{SceneDelegate::kAudienceActivityType, Json::object()};
}

struct StartPathCase {
    std::string name;
    std::optional<UserActivity> requested;
    std::optional<UserActivity> restored;
    std::string url;
};

class StartPathTest : public AppFixture, public ::testing::WithParamInterface<StartPathCase> {};

TEST_P(StartPathTest, NewWindowStartsOnTheRequestedElseTheRestoredPath) {
    const auto& which = GetParam();
    // A restored activity is saved only when the case has one, so start() reconnects it as the
    // first scene.
    if (which.restored)
        restoration_.save({SceneSession{SceneSession::kApplicationRole, which.restored}});
    scenes_.start();
    if (which.requested) {
        // The request has no requester, and it opens only when the queue drains.
        scenes_.requestScene(*which.requested, {});
        platform_.queue().drain();
    }

    // The newest scene is the requested one when there is a request, otherwise the restored or
    // start-page scene.
    auto scene = scenes_.connectedScenes().back();
    ASSERT_NE(scene->rootController(), nullptr);
    EXPECT_EQ(webViewOf(*scene).loads().at(0).url, which.url);
}

// A restored path is used even when the activity's type is not the window type. Parent-relative
// paths, absolute paths and non-string paths all fall back to the start page.
INSTANTIATE_TEST_SUITE_P(
    Activities, StartPathTest,
    ::testing::Values(
        StartPathCase{"requested", UserActivity::window("sheets/index.html"), std::nullopt,
                      "vxoffice://app/sheets/index.html"},
        StartPathCase{"restored", std::nullopt, UserActivity::window("slides/editor.html?id=4"),
                      "vxoffice://app/slides/editor.html?id=4"},
        StartPathCase{"restoredOfAnotherType", std::nullopt,
                      UserActivity{"com.example.other", Json{{"path", "doc/index.html"}}},
                      "vxoffice://app/doc/index.html"},
        StartPathCase{"notAnAppPath", UserActivity::window("../../etc/passwd"), std::nullopt,
                      "vxoffice://app/index.html"},
        StartPathCase{"absolutePath", UserActivity::window("/doc/index.html"), std::nullopt,
                      "vxoffice://app/index.html"},
        StartPathCase{"pathNotText", UserActivity{UserActivity::kWindowType, Json{{"path", 7}}},
                      std::nullopt, "vxoffice://app/index.html"},
        StartPathCase{"nothing", std::nullopt, std::nullopt, "vxoffice://app/index.html"}),
    [](const auto& info) { return info.param.name; });

// The Scene is built by hand and sceneWillConnect is called directly. Of the three offered
// activities, the first one of window type (lumra) wins. It beats both the other-type activity
// listed before it and the session's restored pdf path.
TEST_F(AppFixture, TheRequestedWindowActivityWinsOverTheRestoredOne) {
    SceneSession session{SceneSession::kApplicationRole, UserActivity::window("pdf/index.html")};
    auto scene =
        std::make_shared<Scene>(session, platform_.makeWindow(),
                                std::make_shared<SceneDelegate>(scenes_), platform_.mainQueue());
    ConnectionOptions options{
        {UserActivity{"com.example.other", Json{{"path", "doc/index.html"}}},
         UserActivity::window("lumra/index.html"), UserActivity::window("sheets/index.html")},
        {}};

    scene->delegate()->sceneWillConnect(*scene, options);

    EXPECT_EQ(webViewOf(*scene).url(), "vxoffice://app/lumra/index.html");
}

// An ordinary window is 720 by 560 at minimum, keeps its menu bar, and is presented once. Its
// content is the controller's web view, and the controller points back at its scene.
TEST_F(AppFixture, AnOrdinaryWindowIsMadeWithItsPageAndMinimumSize) {
    scenes_.start();
    auto scene = scenes_.connectedScenes()[0];
    auto& window = windowOf(*scene);

    EXPECT_EQ(window.minimumSize().width, 720);
    EXPECT_EQ(window.minimumSize().height, 560);
    EXPECT_EQ(window.title(), "VX Office");
    EXPECT_EQ(window.presentCount(), 1);
    EXPECT_FALSE(window.menuBarHidden());
    EXPECT_EQ(window.content(), scene->rootController()->webView());
    EXPECT_EQ(scene->rootController()->scene(), scene);
}

TEST_F(AppFixture, ARestoredAudienceSessionIsDestroyedWithoutAWindow) {
    // The restored audience session gets a window that is never presented and is released after
    // the drain, and the presenter shows nothing.
    restoration_.save({SceneSession{SceneSession::kApplicationRole, audienceActivity()}});

    scenes_.start();

    // Nothing else came back, so the start page opens instead.
    ASSERT_EQ(scenes_.connectedScenes().size(), 1u);
    EXPECT_NE(scenes_.connectedScenes()[0]->rootController(), nullptr);
    // The first window the platform made is the one for the audience session.
    const auto& audienceWindow = *platform_.windows()[0];
    EXPECT_EQ(audienceWindow.presentCount(), 0);
    platform_.queue().drain();
    EXPECT_TRUE(audienceWindow.released());
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(AppFixture, AnAudienceActivityMakesTheAudienceWindow) {
    // The presenter reports the external display's frame, which the audience window later asks to
    // fill.
    presenter_.externalFrame = Rect{1920, 0, 1280, 720};
    scenes_.requestScene(audienceActivity(), {});
    platform_.queue().drain();

    auto scene = scenes_.connectedScenes().back();
    auto& window = windowOf(*scene);
    EXPECT_EQ(scene->rootController(), nullptr);
    EXPECT_TRUE(delegateOf(*scene)->isAudience());
    EXPECT_EQ(presenter_.shown, std::vector<const Scene*>{scene.get()});
    EXPECT_EQ(window.title(), "Audience");
    EXPECT_EQ(window.minimumSize().width, 320);
    EXPECT_EQ(window.minimumSize().height, 180);
    // The audience sees only the page.
    EXPECT_TRUE(window.menuBarHidden());
    EXPECT_EQ(delegateOf(*scene)->stateRestorationActivity(*scene)->type,
              SceneDelegate::kAudienceActivityType);

    // Full screen is requested later, not at connection, and by 0.2 s it has been requested
    // exactly once on the external frame.
    platform_.queue().advance(0.2);
    ASSERT_EQ(window.fullscreenRequests().size(), 1u);
    EXPECT_EQ(window.fullscreenRequests()[0], (Rect{1920, 0, 1280, 720}));

    // Closing the audience window tells the presenter once the queue drains.
    window.close();
    platform_.queue().drain();
    EXPECT_EQ(presenter_.disconnected.size(), 1u);
}

TEST_F(AppFixture, FilesOpenedIntoAnAudienceWindowAreIgnored) {
    scenes_.requestScene(audienceActivity(), {});
    platform_.queue().drain();
    auto scene = scenes_.connectedScenes().back();

    // An audience window takes no files: nothing is queued as incoming and no web view is created.
    scene->delegate()->sceneOpenFiles(*scene, {folder_ / "Letter.docx"});

    EXPECT_TRUE(context_.pendingIncoming.empty());
    EXPECT_EQ(platform_.webViews().size(), 0u);
}

TEST_F(AppFixture, ThePageHearsActivationAndKeepsItsWorkWhenTheWindowResigns) {
    scenes_.start();
    auto scene = scenes_.connectedScenes()[0];
    auto& window = windowOf(*scene);
    auto& view = webViewOf(*scene);

    window.setActive(true);
    window.setActive(false);
    window.setActive(true);

    // Becoming active calls vxOnActivate and resigning asks the page to keep its work; each script
    // calls its function only if the page defines it.
    EXPECT_EQ(view.scriptSources(),
              (std::vector<std::string>{"window.vxOnActivate && window.vxOnActivate()",
                                        "window.__vxKeepSafe && window.__vxKeepSafe()",
                                        "window.vxOnActivate && window.vxOnActivate()"}));
}

TEST_F(AppFixture, TheTitleAndActivityThePageSetsStayOnTheScene) {
    scenes_.start();
    auto scene = scenes_.connectedScenes()[0];

    // The title set on the scene becomes the window title, and the activity is kept as the scene's
    // userActivity.
    scene->setTitle("Letter");
    scene->setUserActivity(UserActivity::window("doc/editor.html?id=7"));

    EXPECT_EQ(windowOf(*scene).title(), "Letter");
    EXPECT_EQ(scene->userActivity(), UserActivity::window("doc/editor.html?id=7"));
}

}  // namespace
}  // namespace vx::test
