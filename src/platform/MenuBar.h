#pragma once

#include <functional>
#include <string>

#include "platform/MenuElement.h"

namespace vx {

// The application's main menu, shown as the menu bar of every window, with the commands' keys
// as accelerators. Main thread only.
class MenuBar {
public:
    // The actions of commands performed by the system (MenuElement::performedBySystem): editing
    // in the focused widget, and the window and application commands of the desktop.
    static constexpr const char* kCutAction = "cut";
    static constexpr const char* kCopyAction = "copy";
    static constexpr const char* kPasteAction = "paste";
    static constexpr const char* kDeleteAction = "delete";
    static constexpr const char* kSelectAllAction = "selectAll";
    static constexpr const char* kUndoAction = "undo";
    static constexpr const char* kRedoAction = "redo";
    static constexpr const char* kFindAction = "find";
    static constexpr const char* kMinimizeAction = "minimize";
    static constexpr const char* kFullScreenAction = "toggleFullScreen";
    static constexpr const char* kAboutAction = "about";

    // Receives the action of a chosen command that the system does not perform.
    using ActionHandler = std::function<void(const std::string& action)>;

    virtual ~MenuBar() = default;

    // Shows `mainMenu` (its children are the menus of the bar) in place of the one shown before.
    virtual void show(const MenuElement& mainMenu, ActionHandler handler) = 0;
    // Retitles the shown command with this action.
    virtual void setTitle(const std::string& action, const std::string& title) = 0;
};

}  // namespace vx
