#pragma once

#include "app/DesktopKeys.h"

namespace vx {

class MenuBuilder;

// What the application's main menu depends on.
struct MainMenuOptions {
    // Without several windows there is no "New Window".
    bool supportsMultipleScenes = true;
    // The key of the Orb's "Command…" item.
    SuiteKey orbShortcut;
};

// Turns the standard main menu (StandardMenus) into the application's: its own File items, its
// own Undo, Redo and Select All, Find, and the menus Format, Slideshow and Orb; the standard
// Format, Find and Full Screen entries go.
void buildMainMenu(MenuBuilder& builder, const MainMenuOptions& options);

}  // namespace vx
