/*
 * Holds the main menu tree by value and edits it in place by identifier. Lookups go depth-first,
 * an element before its children. Command elements never match an identifier, so only menus and
 * groups can serve as anchors. Every edit whose anchor is not found leaves the tree unchanged.
 */
#include "app/MenuBuilder.h"

#include <algorithm>
#include <utility>

namespace vx {

namespace {

bool hasIdentifier(const MenuElement& element, const std::string& identifier) {
    // Excluding commands keeps a command from being taken for a menu or group when its identifier
    // field equals an anchor.
    return element.kind != MenuElement::Kind::command && element.identifier == identifier;
}

// Element is MenuElement or const MenuElement.
template <typename Element>
Element* findIn(Element& element, const std::string& identifier) {
    // The search is preorder and the first hit wins, so with duplicate identifiers the earliest in
    // menu order is used.
    if (hasIdentifier(element, identifier)) return &element;
    for (auto& child : element.children) {
        if (auto* found = findIn(child, identifier)) return found;
    }
    return nullptr;
}

// The element whose children hold the identified element.
MenuElement* parentOf(MenuElement& element, const std::string& identifier) {
    // Only children are tested, so the root itself can never be removed or given siblings.
    for (auto& child : element.children) {
        if (hasIdentifier(child, identifier)) return &element;
        if (auto* found = parentOf(child, identifier)) return found;
    }
    return nullptr;
}

std::vector<MenuElement>::iterator childWithIdentifier(MenuElement& parent,
                                                       const std::string& identifier) {
    return std::find_if(
        parent.children.begin(), parent.children.end(),
        [&identifier](const MenuElement& child) { return hasIdentifier(child, identifier); });
}

}  // namespace

MenuBuilder::MenuBuilder(MenuElement mainMenu) : mainMenu_(std::move(mainMenu)) {}

const MenuElement* MenuBuilder::find(const std::string& identifier) const {
    return findIn(mainMenu_, identifier);
}

void MenuBuilder::insertChildAtStart(MenuElement child, const std::string& parent) {
    if (auto* menu = findIn(mainMenu_, parent)) {
        menu->children.insert(menu->children.begin(), std::move(child));
    }
}

void MenuBuilder::insertChildAtEnd(MenuElement child, const std::string& parent) {
    if (auto* menu = findIn(mainMenu_, parent)) menu->children.push_back(std::move(child));
}

void MenuBuilder::insertSiblingAfter(MenuElement sibling, const std::string& after) {
    auto* parent = parentOf(mainMenu_, after);
    if (!parent) return;
    auto position = childWithIdentifier(*parent, after);
    // parentOf found a matching child, so position is a real element; std::next puts the sibling
    // right after it, or at the end when the anchor is last.
    parent->children.insert(std::next(position), std::move(sibling));
}

void MenuBuilder::remove(const std::string& identifier) {
    auto* parent = parentOf(mainMenu_, identifier);
    if (!parent) return;
    // The parent was found through this child, so the iterator points at it and not at end.
    parent->children.erase(childWithIdentifier(*parent, identifier));
}

void MenuBuilder::replaceChildren(
    const std::string& identifier,
    const std::function<std::vector<MenuElement>(std::vector<MenuElement>)>& replace) {
    if (auto* menu = findIn(mainMenu_, identifier)) {
        // The old children are moved into the callback, and whatever it returns, changed or
        // entirely new, becomes the children.
        menu->children = replace(std::move(menu->children));
    }
}

}  // namespace vx
