#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Rect.h"

namespace vx {

class WebView;

// What a floating panel's widget reports of the user's hands on it. Main thread.
class PanelViewDelegate {
public:
    virtual ~PanelViewDelegate() = default;
    // A drag of the title bar; (dx, dy) is the pointer's travel since the start, in the
    // layer's coordinates. A cancelled drag still ends.
    virtual void dragBegan() = 0;
    virtual void dragMoved(double dx, double dy) = 0;
    virtual void dragEnded(bool cancelled) = 0;
    // The same for a resize grip (0 to 6).
    virtual void resizeBegan(int grip) = 0;
    virtual void resizeMoved(int grip, double dx, double dy) = 0;
    virtual void resizeEnded(int grip, bool cancelled) = 0;
    // The picker chose the site at `index`.
    virtual void picked(int index) = 0;
    // A bar button (see PanelButton), or a double click on a watch panel's bar (fill).
    virtual void buttonTapped(std::string_view button) = 0;
};

// How a panel's widget is built: its picker's site names and its bar buttons, left to right.
struct PanelViewConfiguration {
    struct Button {
        std::string name;      // what buttonTapped reports
        std::string iconName;  // a symbolic icon of the theme
        std::string label;     // tooltip and accessible name
    };
    std::vector<std::string> siteNames;
    std::vector<Button> buttons;
    // A double click on the bar reports this button; empty: nothing.
    std::string barDoubleClickButton;
};

// The widget of one floating panel: a card with a title bar, the current site's page and the
// resize grips. Its frame is in its layer's coordinates.
class PanelView {
public:
    virtual ~PanelView() = default;

    virtual Rect frame() const = 0;
    // Moves the panel at once, or over `seconds` ending exactly on `frame`.
    virtual void setFrame(Rect frame, double seconds = 0) = 0;
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    // Filling drops the rounded corners and the grips; while filling the panel follows the
    // layer's size.
    virtual void setFilling(bool filling) = 0;
    // Shows `page` below the bar in place of the page shown before (which stays alive with its
    // owner); none shows no page.
    virtual void showPage(WebView* page) = 0;
    // Marks the picker's site without reporting it.
    virtual void selectSite(int index) = 0;
    // Changes a bar button's icon (the fill button follows the fill state).
    virtual void setButtonIcon(std::string_view button, const std::string& iconName) = 0;
};

}  // namespace vx
