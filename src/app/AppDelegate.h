#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneConfiguration.h"
#include "platform/MenuElement.h"

namespace vx {

struct AppContext;
class MenuBar;
class Scene;
class SceneDelegate;
class SceneManager;
class WebViewController;

// The application delegate: starts the application, chooses each new scene's configuration,
// finds what the menus act on (the front controller and the active scene delegate), builds the
// main menu and answers its actions. It keeps nothing of its own: every lookup runs afresh over
// the connected scenes. Main thread only.
class AppDelegate final {
public:
    static constexpr const char* kFullScreenAction = "menuFullScreen";
    static constexpr const char* kEnterFullScreenTitle = "Enter Full Screen";
    static constexpr const char* kExitFullScreenTitle = "Exit Full Screen";

    AppDelegate(AppContext& context, SceneManager& scenes, MenuBar& menuBar);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The program was started, or started again while running: the first time shows the main
    // menu and reconnects the windows of the last run; later it brings a window forward.
    void applicationDidActivate();
    // Files handed over by the desktop go to the front window, or to a new one when there is none.
    void openFiles(const std::vector<std::filesystem::path>& files);

    static SceneConfiguration sceneConfiguration(const std::string& role);

    // The scene of the front controller: among the scenes in order, the first foreground-active
    // one, else the first; none when that scene shows no controller.
    std::shared_ptr<Scene> frontScene() const;
    std::shared_ptr<WebViewController> frontWebViewController() const;
    // The delegate of the first foreground-active scene (else of the first scene) when it is a
    // SceneDelegate.
    std::shared_ptr<SceneDelegate> activeSceneDelegate() const;

    // The main menu as it is shown now.
    MenuElement buildMenu() const;
    // Builds the main menu and shows it; again whenever something it shows has changed (the Orb
    // shortcut: the context's rebuildMenu calls it while this delegate lives).
    void rebuildMenu();
    // Sets the title a command shows now: the full-screen item tells which way it goes.
    void validateCommand(MenuElement& command) const;
    // Validates the shown menu again after the scenes changed.
    void validateMenu();

    // Runs a menu action: the controller of the window it started in answers first when it has
    // the action, else the application does (see MenuActionRoute).
    void perform(const std::string& action);

    void menuNewWindow();
    void menuFullScreen();
    void menuCloseWindow();
    void menuQuit();

private:
    // The controller of the window the user is in now, if any.
    std::shared_ptr<WebViewController> originController() const;

    AppContext& context_;
    SceneManager& scenes_;
    MenuBar& menuBar_;
};

}  // namespace vx
