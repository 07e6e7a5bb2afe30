#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace vx {

class AppDelegate;
class WebViewController;

// Who answers one menu action. A controller answers the actions it has itself, on its own page,
// whenever the action starts in its window; the application answers the rest, on the front page
// or itself. Each action reaches exactly one of them.
struct MenuActionRoute {
    enum class Target {
        // The controller of the window the action started in; else the front page.
        ownPageFirst,
        // Only the application, on the front page.
        frontPage,
        // Only the application, for itself (windows, full screen, quitting).
        application,
    };

    std::string_view action;
    Target target = Target::frontPage;
    // What is done to a controller (ownPageFirst and frontPage).
    std::function<void(WebViewController&)> onPage;
    // What the application does (application).
    std::function<void(AppDelegate&)> onApplication;

    // Every action of the main menu, each once.
    static const std::vector<MenuActionRoute>& all();
    // The route of `action`; none for an action of no route.
    static const MenuActionRoute* find(std::string_view action);
};

}  // namespace vx
