#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MenuElement.h"

namespace vx {

// Changes a main menu in place, finding menus and groups by their identifiers (at any depth).
// A step whose identifier is not found changes nothing.
class MenuBuilder {
public:
    explicit MenuBuilder(MenuElement mainMenu);

    const MenuElement& mainMenu() const { return mainMenu_; }
    MenuElement takeMainMenu() { return std::move(mainMenu_); }

    // The menu or group with this identifier; none when there is none.
    const MenuElement* find(const std::string& identifier) const;

    void insertChildAtStart(MenuElement child, const std::string& parent);
    void insertChildAtEnd(MenuElement child, const std::string& parent);
    void insertSiblingAfter(MenuElement sibling, const std::string& after);
    void remove(const std::string& identifier);
    void replaceChildren(
        const std::string& identifier,
        const std::function<std::vector<MenuElement>(std::vector<MenuElement>)>& replace);

private:
    MenuElement mainMenu_;
};

}  // namespace vx
