#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyShortcut.h"
#include "platform/Rect.h"

namespace vx {

class BannerView;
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

// Where the parts of a floating panel go inside it, floating or filling: a 40-high bar across
// the top, the page below it, and seven resize grips along the edges.
struct PanelLayout {
    static constexpr double kBarHeight = 40;
    static constexpr double kCornerRadius = 14;
    static constexpr double kWebCornerRadius = 10;
    static constexpr int kGripCount = 7;

    // The resize grips, by index.
    enum Grip { topLeft, topRight, bottomLeft, bottomRight, left, right, bottom };

    Rect web;
    double webCornerRadius = 0;
    std::array<Rect, kGripCount> grips;
    bool gripsHidden = false;
    // Over the bottom of the web page.
    Rect banner;

    // The parts of a panel of `width` x `height`.
    static PanelLayout of(double width, double height, bool filling) {
        const double m = filling ? 0 : 6;
        PanelLayout layout;
        layout.web = {m, kBarHeight, std::max(width - 2 * m, 0.0),
                      std::max(height - kBarHeight - m, 0.0)};
        layout.webCornerRadius = filling ? 0 : kWebCornerRadius;
        const double sideHeight = std::max(height - 56, 0.0);
        layout.grips = {Rect{0, 0, 12, 12},
                        Rect{width - 12, 0, 12, 12},
                        Rect{0, height - 16, 16, 16},
                        Rect{width - 16, height - 16, 16, 16},
                        Rect{0, kBarHeight, 6, sideHeight},
                        Rect{width - 6, kBarHeight, 6, sideHeight},
                        Rect{16, height - 6, std::max(width - 32, 0.0), 6}};
        layout.gripsHidden = filling;
        layout.banner = {layout.web.minX() + 10, layout.web.maxY() - 56, layout.web.width - 20, 46};
        return layout;
    }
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
    // Keys taken while the focus is anywhere in the panel, before the page sees them; each
    // reports its button.
    struct Key {
        KeyShortcut shortcut;
        std::string button;
    };
    std::vector<Key> keys;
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
    // The notice over the bottom of the page (see PanelLayout::banner); it lives as long as the
    // widget.
    virtual BannerView& banner() = 0;
};

}  // namespace vx
