#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/MenuBar.h"

namespace vx::test {

// Keeps the menu it is shown and lets the test choose commands from it.
class FakeMenuBar final : public MenuBar {
public:
    void show(const MenuElement& mainMenu, ActionHandler handler) override {
        shown = mainMenu;
        handler_ = std::move(handler);
        titles.clear();
        ++showCount;
    }
    void setTitle(const std::string& action, const std::string& title) override {
        titles[action] = title;
    }

    // Chooses the command with this action, as the user would.
    void choose(const std::string& action) {
        if (handler_) handler_(action);
    }

    std::optional<MenuElement> shown;
    int showCount = 0;
    // The titles set since the menu was last shown, by action.
    std::map<std::string, std::string> titles;

private:
    ActionHandler handler_;
};

}  // namespace vx::test
