#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vx {

// A notice at the bottom of a floating panel: a text, buttons, and a close button. Main thread.
class BannerView {
public:
    virtual ~BannerView() = default;
    // Shows (or replaces) the banner; `tapped` gets the index of the button pressed, `closed`
    // runs when its close button is pressed.
    virtual void showBanner(const std::string& text, const std::vector<std::string>& buttons,
                            std::function<void(int index)> tapped,
                            std::function<void()> closed) = 0;
    virtual void hideBanner() = 0;
};

}  // namespace vx
