/*
 * Tests the application delegate over the fake platform. The scene configuration is chosen per
 * role, with unknown and empty roles getting the default. The front page controller and scene
 * delegate follow the active window, and an external display never counts as a page. Activating
 * again presents the existing window rather than opening another, and files go to the front window
 * or open the first one. Work that requests leave on the fake queue is drained before each check.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppFixture.h"
#include "app/ExternalDisplaySceneDelegate.h"

namespace vx::test {
namespace {

// The role asked for, with the configuration name and delegate class expected for it.
struct RoleCase {
    std::string role;
    std::string configuration;
    SceneConfiguration::DelegateClass delegateClass;
};

class SceneConfigurationTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(SceneConfigurationTest, ChoosesTheConfigurationByRole) {
    auto configuration = AppDelegate::sceneConfiguration(GetParam().role);
    EXPECT_EQ(configuration.name, GetParam().configuration);
    EXPECT_EQ(configuration.role, GetParam().role);
    EXPECT_EQ(configuration.delegateClass, GetParam().delegateClass);
}

using Class = SceneConfiguration::DelegateClass;
// Both external-display roles share one configuration; every other role, including an unknown or
// empty one, gets the default.
INSTANTIATE_TEST_SUITE_P(
    Roles, SceneConfigurationTest,
    ::testing::Values(RoleCase{SceneSession::kExternalDisplayRole, "External Display",
                               Class::externalDisplaySceneDelegate},
                      RoleCase{SceneSession::kExternalDisplayNonInteractiveRole, "External Display",
                               Class::externalDisplaySceneDelegate},
                      RoleCase{SceneSession::kApplicationRole, "Default Configuration",
                               Class::sceneDelegate},
                      RoleCase{"some.future.role", "Default Configuration", Class::sceneDelegate},
                      RoleCase{"", "Default Configuration", Class::sceneDelegate}));

class AppDelegateTest : public AppFixture {
protected:
    // Connects a scene of `role`, as the presenter would.
    void connectRole(const std::string& role) {
        // Drained so the work the request leaves on the queue has run before the test looks at the
        // scenes.
        scenes_.requestSceneSessionActivation({}, role);
        platform_.queue().drain();
    }
};

TEST_F(AppDelegateTest, FrontControllerIsTheActiveWindowsPage) {
    // Activation gives the single scene that the tests reach as index 0.
    app_.applicationDidActivate();
    auto first = scenes_.connectedScenes()[0];
    auto second = openWindow("doc/index.html");

    // The window opened later is made active, so its page is in front rather than the first one.
    windowOf(*second).setActive(true);

    EXPECT_EQ(app_.frontWebViewController(), second->rootController());
    EXPECT_EQ(app_.activeSceneDelegate(), delegateOf(*second));
    // Moving activation back to the first window moves the front controller with it.
    windowOf(*second).setActive(false);
    windowOf(*first).setActive(true);
    EXPECT_EQ(app_.frontWebViewController(), first->rootController());
}

TEST_F(AppDelegateTest, TheContextAsksTheDelegateForTheFrontControllerWhileItLives) {
    app_.applicationDidActivate();
    auto first = scenes_.connectedScenes()[0];
    auto second = openWindow("doc/index.html");
    windowOf(*second).setActive(true);

    // The context holds a callable, which must be set while the delegate lives.
    ASSERT_TRUE(context_.frontmostWebViewController);
    EXPECT_EQ(context_.frontmostWebViewController(), second->rootController());
    windowOf(*second).setActive(false);
    windowOf(*first).setActive(true);
    EXPECT_EQ(context_.frontmostWebViewController(), first->rootController());
}

TEST_F(AppDelegateTest, WithNoActiveWindowTheFirstSceneIsInFront) {
    app_.applicationDidActivate();
    auto first = scenes_.connectedScenes()[0];
    // The new window is never made active, so the first scene counts as front.
    openWindow("doc/index.html");

    EXPECT_EQ(app_.frontWebViewController(), first->rootController());
    EXPECT_EQ(app_.activeSceneDelegate(), delegateOf(*first));
}

TEST_F(AppDelegateTest, AnExternalDisplayAloneGivesNoFrontControllerNorSceneDelegate) {
    connectRole(SceneSession::kExternalDisplayRole);

    // No application activation came first, so the display is the only scene.
    ASSERT_EQ(scenes_.connectedScenes().size(), 1u);
    auto display = scenes_.connectedScenes()[0];
    EXPECT_NE(std::dynamic_pointer_cast<ExternalDisplaySceneDelegate>(display->delegate()),
              nullptr);
    EXPECT_EQ(app_.frontWebViewController(), nullptr);
    EXPECT_EQ(app_.activeSceneDelegate(), nullptr);

    // Page commands reach nothing; a new window still opens.
    app_.perform("menuSave");
    app_.perform("menuNewWindow");
    platform_.queue().drain();
    ASSERT_EQ(scenes_.connectedScenes().size(), 2u);
    EXPECT_EQ(webViewOf(*scenes_.connectedScenes()[1]).url(), "vxoffice://app/index.html");
}

TEST_F(AppDelegateTest, AnActiveExternalDisplayHidesThePagesBehindIt) {
    connectRole(SceneSession::kExternalDisplayRole);
    auto page = openWindow("doc/index.html");
    // Making the display window active hides the page: Save then runs no script in it.
    windowOf(*scenes_.connectedScenes()[0]).setActive(true);

    EXPECT_EQ(app_.frontWebViewController(), nullptr);
    app_.perform("menuSave");
    EXPECT_TRUE(webViewOf(*page).scripts().empty());
}

TEST_F(AppDelegateTest, WithNoSceneThereIsNothingInFront) {
    // Nothing was activated, so there are no scenes at all.
    EXPECT_EQ(app_.frontWebViewController(), nullptr);
    EXPECT_EQ(app_.activeSceneDelegate(), nullptr);
}

TEST_F(AppDelegateTest, ActivatingAgainBringsTheActiveWindowForward) {
    app_.applicationDidActivate();
    auto& window = windowOf(*scenes_.connectedScenes()[0]);
    int presented = window.presentCount();

    // The second activation presents the existing window once more and connects no new scene.
    app_.applicationDidActivate();

    EXPECT_EQ(window.presentCount(), presented + 1);
    EXPECT_EQ(scenes_.connectedScenes().size(), 1u);
}

TEST_F(AppDelegateTest, FilesFromTheDesktopGoToTheFrontWindow) {
    auto letter = folder_ / "Letter.docx";
    // The file must exist on disk before it is opened.
    std::ofstream(letter) << "text";
    app_.applicationDidActivate();
    auto scene = scenes_.connectedScenes()[0];

    // With a window already there, the file is queued as pending in the context, and that same
    // scene loads the document page.
    app_.openFiles({letter});
    platform_.queue().drain();

    EXPECT_EQ(scenes_.connectedScenes().size(), 1u);
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(webViewOf(*scene).url(), "vxoffice://app/doc/index.html");
}

TEST_F(AppDelegateTest, FilesGivenAtStartOpenInTheFirstWindow) {
    auto letter = folder_ / "Letter.docx";
    std::ofstream(letter) << "text";

    // Before any activation, opening files creates the first window itself and also shows the menu
    // bar.
    app_.openFiles({letter});
    platform_.queue().drain();

    ASSERT_EQ(scenes_.connectedScenes().size(), 1u);
    EXPECT_EQ(webViewOf(*scenes_.connectedScenes()[0]).url(), "vxoffice://app/doc/index.html");
    EXPECT_TRUE(menuBar_.shown.has_value());
}

}  // namespace
}  // namespace vx::test
