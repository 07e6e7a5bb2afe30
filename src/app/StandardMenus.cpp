/*
 * Builds the desktop main menu tree out of MenuElement values, with each command carrying an
 * action name and a shortcut that desktopShortcut translates from a SuiteKey. Commands the
 * platform carries out itself are marked performedBySystem; only Close Window and Quit are left
 * unmarked, for the application to answer.
 */
#include "app/StandardMenus.h"

#include <utility>

#include "app/DesktopKeys.h"
#include "platform/MenuBar.h"

namespace vx {

namespace {

// The key is optional: a command without one, such as Delete or About, gets no shortcut rather
// than an empty one.
MenuElement systemCommand(std::string title, std::string action,
                          std::optional<SuiteKey> key = std::nullopt) {
    auto command = MenuElement::command(std::move(title), std::move(action),
                                        key ? std::optional(desktopShortcut(*key)) : std::nullopt);
    command.performedBySystem = true;
    return command;
}

// Application commands require a key and are not marked as performed by the system.
MenuElement appCommand(std::string title, std::string action, SuiteKey key) {
    return MenuElement::command(std::move(title), std::move(action), desktopShortcut(key));
}

}  // namespace

MenuElement StandardMenus::mainMenu() {
    using Element = MenuElement;
    // Identifiers such as kFile and kClose name each menu and group, so the application's own menu
    // can find them later.
    auto file = Element::menu(
        "File", kFile,
        {Element::group(kClose,
                        {appCommand("Close Window", kCloseWindowAction, SuiteKey::commandKey("w")),
                         appCommand("Quit", kQuitAction, SuiteKey::commandKey("q"))})});
    auto edit = Element::menu(
        "Edit", kEdit,
        {Element::group(kUndoRedo,
                        {systemCommand("Undo", MenuBar::kUndoAction, SuiteKey::commandKey("z")),
                         systemCommand("Redo", MenuBar::kRedoAction, SuiteKey::commandShift("z"))}),
         Element::group(
             kStandardEdit,
             {systemCommand("Cut", MenuBar::kCutAction, SuiteKey::commandKey("x")),
              systemCommand("Copy", MenuBar::kCopyAction, SuiteKey::commandKey("c")),
              systemCommand("Paste", MenuBar::kPasteAction, SuiteKey::commandKey("v")),
              systemCommand("Delete", MenuBar::kDeleteAction),
              systemCommand("Select All", MenuBar::kSelectAllAction, SuiteKey::commandKey("a"))}),
         Element::menu("Find", kFind,
                       {systemCommand("Find…", MenuBar::kFindAction, SuiteKey::commandKey("f"))})});
    // Format's actions are plain names rather than MenuBar constants, yet they are still left to
    // the system.
    auto format =
        Element::menu("Format", kFormat,
                      {systemCommand("Bold", "bold", SuiteKey::commandKey("b")),
                       systemCommand("Italic", "italic", SuiteKey::commandKey("i")),
                       systemCommand("Underline", "underline", SuiteKey::commandKey("u"))});
    auto view = Element::menu(
        "View", kView,
        {Element::group(kFullScreen, {systemCommand("Enter Full Screen", MenuBar::kFullScreenAction,
                                                    SuiteKey::commandControl("f"))})});
    auto window = Element::menu(
        "Window", kWindow,
        {systemCommand("Minimize", MenuBar::kMinimizeAction, SuiteKey::commandKey("m"))});
    auto help =
        Element::menu("Help", kHelp, {systemCommand("About VX Office", MenuBar::kAboutAction)});
    // The root menu has no title or identifier; its children are the top-level menus in menu-bar
    // order.
    return Element::menu({}, {}, {file, edit, format, view, window, help});
}

}  // namespace vx
