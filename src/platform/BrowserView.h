#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/KeyShortcut.h"

namespace vx {

class WebView;

// The buttons of the browser's bar.
enum class BrowserButton { leave, back, forward, reload, newTab, orb };

// What the browser's widget reports of the user's hands on it. Main thread.
class BrowserViewDelegate {
public:
    virtual ~BrowserViewDelegate() = default;
    virtual void buttonTapped(BrowserButton button) = 0;
    // Return in the address field, with its text.
    virtual void addressActivated(const std::string& text) = 0;
    // The address field has lost the keyboard focus.
    virtual void addressEditingEnded() = 0;
    // A tab chip's name or its close button (chips as addChip numbered them).
    virtual void chipTapped(int chip) = 0;
    virtual void chipCloseTapped(int chip) = 0;
    // An entry of the "✦ AI" menu, by its position in the configuration.
    virtual void menuEntryChosen(int entry) = 0;
    // One of the configured key commands, by its action.
    virtual void keyCommand(const std::string& action) = 0;
};

// How the browser's widget is built.
struct BrowserViewConfiguration {
    struct MenuEntry {
        std::string title;
        std::string iconName;  // a symbolic icon of the theme; empty: none
    };
    struct KeyCommand {
        KeyShortcut key;
        std::string action;  // what keyCommand reports
        std::string title;
    };
    std::vector<MenuEntry> aiMenu;
    // Taken before the focused widget (the page or the address field) sees the key.
    std::vector<KeyCommand> keys;
};

// The in-app browser's screen: a bar (leave, back, forward, reload, the address field, new tab,
// "✦ AI", the Orb), the strip of tab chips, a thin progress bar, the current tab's page and a
// toast over it.
class BrowserView {
public:
    virtual ~BrowserView() = default;

    // A new chip at the end of the strip, titled "New tab"; returns its number.
    virtual int addChip() = 0;
    virtual void removeChip(int chip) = 0;
    virtual void setChipTitle(int chip, const std::string& title) = 0;
    virtual void setChipSelected(int chip, bool selected) = 0;
    // Scrolls the strip so that the chip shows.
    virtual void scrollToChip(int chip) = 0;

    // Shows `page` in the content area in place of the page shown before (which stays alive with
    // its owner); none shows no page.
    virtual void showPage(WebView* page) = 0;

    virtual std::string address() const = 0;
    virtual void setAddress(const std::string& text) = 0;
    // True while the address field has the keyboard focus.
    virtual bool isEditingAddress() const = 0;
    // Gives the address field the focus with all its text selected.
    virtual void focusAddress() = 0;
    // Takes the focus from the address field to the page.
    virtual void endAddressEditing() = 0;
    // Gives the page shown the keyboard focus, wherever in the window it was.
    virtual void focusPage() = 0;

    // The bar's state for the current page: back, forward, and reload showing stop while loading.
    virtual void setNavigation(bool canGoBack, bool canGoForward, bool loading) = 0;
    // The thin progress bar at `progress` (0 to 1); none hides it.
    virtual void setProgress(std::optional<double> progress) = 0;

    // Fades the toast in with `text`, or out (keeping the text).
    virtual void showToast(const std::string& text) = 0;
    virtual void hideToast() = 0;
};

}  // namespace vx
