#pragma once

#include "platform/MenuElement.h"

namespace vx {

// The desktop's standard main menu that the application's own menu is built from, with the
// identifiers that find its menus and groups.
struct StandardMenus {
    static constexpr const char* kFile = "vx.file";
    static constexpr const char* kClose = "vx.close";
    static constexpr const char* kEdit = "vx.edit";
    static constexpr const char* kUndoRedo = "vx.undoRedo";
    static constexpr const char* kStandardEdit = "vx.standardEdit";
    static constexpr const char* kFind = "vx.find";
    static constexpr const char* kFormat = "vx.format";
    static constexpr const char* kView = "vx.view";
    static constexpr const char* kFullScreen = "vx.fullScreen";
    static constexpr const char* kWindow = "vx.window";
    static constexpr const char* kHelp = "vx.help";

    // Actions of the standard commands that the application answers itself.
    static constexpr const char* kCloseWindowAction = "menuCloseWindow";
    static constexpr const char* kQuitAction = "menuQuit";

    // File (Close Window, Quit), Edit (Undo and Redo; Cut, Copy, Paste, Delete, Select All; a Find
    // submenu), Format, View (Full Screen), Window (Minimize) and Help (About).
    static MenuElement mainMenu();
};

}  // namespace vx
