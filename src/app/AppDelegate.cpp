/*
 * Ties the scene manager, the menu bar and the shared context into application-level behaviour.
 * The constructor installs callbacks on the scene manager and the context that call back into this
 * object, and the destructor removes them. Front scene, front controller and active delegate are
 * recomputed from the connected scenes on each call. The built menu has every command validated,
 * and perform sends each action by its route's target to the application, to the page the user is
 * in, or to the front page. Most methods assert that they run on the main queue.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <utility>

#include "app/MainMenu.h"
#include "app/MenuActionRoute.h"
#include "app/MenuBuilder.h"
#include "app/Scene.h"
#include "app/SceneDelegate.h"
#include "app/SceneManager.h"
#include "app/StandardMenus.h"
#include "core/ThreadCheck.h"
#include "platform/MenuBar.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

// The first foreground-active scene, else the first scene.
std::shared_ptr<Scene> activeScene(const std::vector<std::shared_ptr<Scene>>& scenes) {
    // An empty list gives null. For scenes [A inactive, B active, C active] the result is B; with
    // none active it is A.
    auto active = std::find_if(scenes.begin(), scenes.end(),
                               [](const auto& scene) { return scene->isForegroundActive(); });
    if (active != scenes.end()) return *active;
    return scenes.empty() ? nullptr : scenes.front();
}

// Recurses through every level, so commands nested in submenus are validated as well.
void validateAll(const AppDelegate& app, MenuElement& element) {
    if (element.kind == MenuElement::Kind::command) app.validateCommand(element);
    for (auto& child : element.children) validateAll(app, child);
}

}  // namespace

AppDelegate::AppDelegate(AppContext& context, SceneManager& scenes, MenuBar& menuBar)
    : context_(context), scenes_(scenes), menuBar_(menuBar) {
    // The full-screen title depends on which scene is active, so any change of scenes revalidates
    // it.
    scenes_.setOnScenesChanged([this] { validateMenu(); });
    context_.rebuildMenu = [this] { rebuildMenu(); };
    context_.frontmostWebViewController = [this] { return frontWebViewController(); };
}

// The installed callbacks capture this object, so clearing them stops later calls from reaching it
// after destruction.
AppDelegate::~AppDelegate() {
    context_.frontmostWebViewController = nullptr;
    context_.rebuildMenu = nullptr;
    scenes_.setOnScenesChanged(nullptr);
}

void AppDelegate::applicationDidActivate() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // On the first activation the menu is built before the scenes start; later activations bring
    // the active scene forward, or open a new window when none is connected.
    if (!scenes_.started()) {
        rebuildMenu();
        scenes_.start();
        return;
    }
    if (auto scene = activeScene(scenes_.connectedScenes())) {
        scene->activate();
    } else {
        menuNewWindow();
    }
}

void AppDelegate::openFiles(const std::vector<std::filesystem::path>& files) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Files arriving before the first activation start the program first, so the menu and the
    // scenes exist before the files are routed.
    if (!scenes_.started()) applicationDidActivate();
    if (auto scene = frontScene()) {
        scene->delegate()->sceneOpenFiles(*scene, files);
        return;
    }
    // With no front scene, either because none is connected or because it shows no controller, a
    // new scene session is requested with the files in its connection options.
    scenes_.requestSceneSessionActivation(ConnectionOptions{{}, files});
}

SceneConfiguration AppDelegate::sceneConfiguration(const std::string& role) {
    // Either external-display role gets the external-display configuration; any other role,
    // including an unknown one, gets the default.
    if (role == SceneSession::kExternalDisplayNonInteractiveRole ||
        role == SceneSession::kExternalDisplayRole) {
        return SceneConfiguration{SceneConfiguration::kExternalDisplayName, role,
                                  SceneConfiguration::DelegateClass::externalDisplaySceneDelegate};
    }
    return SceneConfiguration{SceneConfiguration::kDefaultName, role,
                              SceneConfiguration::DelegateClass::sceneDelegate};
}

std::shared_ptr<Scene> AppDelegate::frontScene() const {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // One window per scene: a foreground-active scene's window is its key window.
    auto scene = activeScene(scenes_.connectedScenes());
    // When the chosen scene has no root controller the result is null; no later scene is tried.
    if (!scene || !scene->rootController()) return nullptr;
    return scene;
}

std::shared_ptr<WebViewController> AppDelegate::frontWebViewController() const {
    auto scene = frontScene();
    return scene ? scene->rootController() : nullptr;
}

std::shared_ptr<SceneDelegate> AppDelegate::activeSceneDelegate() const {
    auto scene = activeScene(scenes_.connectedScenes());
    if (!scene) return nullptr;
    // A delegate of another class, such as an external-display delegate, gives null.
    return std::dynamic_pointer_cast<SceneDelegate>(scene->delegate());
}

MenuElement AppDelegate::buildMenu() const {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    MenuBuilder builder(StandardMenus::mainMenu());
    buildMainMenu(builder, MainMenuOptions{scenes_.supportsMultipleWindows(),
                                           orbShortcut(context_.settings)});
    auto menu = builder.takeMainMenu();
    // Validating before returning makes the full-screen title match the state at build time.
    validateAll(*this, menu);
    return menu;
}

void AppDelegate::rebuildMenu() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // The menu bar sends each chosen action back through perform.
    menuBar_.show(buildMenu(), [this](const std::string& action) { perform(action); });
}

void AppDelegate::validateCommand(MenuElement& command) const {
    // Only the full-screen command has a title that changes; every other command keeps the one it
    // was built with.
    if (command.action != kFullScreenAction) return;
    auto delegate = activeSceneDelegate();
    // With no active SceneDelegate the item offers to enter full screen.
    command.title =
        delegate && delegate->isFullScreen() ? kExitFullScreenTitle : kEnterFullScreenTitle;
}

void AppDelegate::validateMenu() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // A temporary command carrying just the action works out the title, and only that one title is
    // updated in the shown menu, without a rebuild.
    auto command = MenuElement::command({}, kFullScreenAction);
    validateCommand(command);
    menuBar_.setTitle(kFullScreenAction, command.title);
}

void AppDelegate::perform(const std::string& action) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    const auto* route = MenuActionRoute::find(action);
    // Actions with no route are ignored.
    if (!route) return;
    // A browser shown over the page takes the actions it answers before the page does.
    auto onPage = [&](WebViewController& page) {
        if (!context_.browser->handleMenuAction(page, action)) route->onPage(page);
    };
    switch (route->target) {
        case MenuActionRoute::Target::application:
            route->onApplication(*this);
            return;
        case MenuActionRoute::Target::ownPageFirst:
            // If a foreground-active scene exists but shows no controller, or none is active, this
            // falls through to the front page. That page may be the first scene's page.
            if (auto own = originController()) {
                onPage(*own);
                return;
            }
            break;
        case MenuActionRoute::Target::frontPage:
            break;
    }
    // Used by front-page actions and by the fallback; with no front controller the action is
    // dropped.
    if (auto front = frontWebViewController()) onPage(*front);
}

void AppDelegate::menuNewWindow() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto front = frontWebViewController();
    std::weak_ptr<WindowScene> from;
    // The new window opens from the front controller's scene when there is one, otherwise from an
    // empty scene reference.
    if (front) from = front->scene();
    WebViewController::openWindow(context_, WebViewController::kStartPage, std::nullopt, from);
}

void AppDelegate::menuFullScreen() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (auto delegate = activeSceneDelegate()) delegate->toggleFullScreen();
}

void AppDelegate::menuCloseWindow() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Only the first foreground-active scene is closed; when none is active nothing happens.
    for (const auto& scene : scenes_.connectedScenes()) {
        if (scene->isForegroundActive()) {
            scenes_.closeScene(*scene);
            return;
        }
    }
}

void AppDelegate::menuQuit() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    scenes_.quit();
}

std::shared_ptr<WebViewController> AppDelegate::originController() const {
    for (const auto& scene : scenes_.connectedScenes()) {
        // Unlike activeScene there is no fallback to the first scene, and the active scene's
        // controller is returned even when it is null.
        if (scene->isForegroundActive()) return scene->rootController();
    }
    return nullptr;
}

}  // namespace vx
