#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/KeyShortcut.h"

namespace vx {

// One element of the main menu: a menu, an inline group (a titleless section shown inside the
// menu that holds it) or a command.
struct MenuElement {
    enum class Kind { menu, group, command };

    Kind kind = Kind::command;
    std::string title;
    // Menus and groups: what finds them again; may be empty.
    std::string identifier;
    // Commands: the action sent when the command is chosen.
    std::string action;
    std::optional<KeyShortcut> key;
    // Commands the platform carries out itself on the focused widget (cut, copy, paste, delete):
    // their keys stay with that widget.
    bool performedBySystem = false;
    std::vector<MenuElement> children;

    static MenuElement menu(std::string title, std::string identifier,
                            std::vector<MenuElement> children) {
        return MenuElement{Kind::menu, std::move(title),   std::move(identifier), {}, {},
                           false,      std::move(children)};
    }
    static MenuElement group(std::string identifier, std::vector<MenuElement> children) {
        return MenuElement{Kind::group, {},    std::move(identifier), {},
                           {},          false, std::move(children)};
    }
    static MenuElement command(std::string title, std::string action,
                               std::optional<KeyShortcut> key = std::nullopt) {
        return MenuElement{
            Kind::command, std::move(title), {}, std::move(action), std::move(key), false, {}};
    }
};

}  // namespace vx
