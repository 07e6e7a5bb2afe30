#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/BannerView.h"

namespace vx::test {

// The banner as a panel shows it: its text and buttons, and the hands on it.
class FakeBannerView final : public BannerView {
public:
    void showBanner(const std::string& text, const std::vector<std::string>& buttons,
                    std::function<void(int)> tapped, std::function<void()> closed) override {
        shown = true;
        this->text = text;
        this->buttons = buttons;
        tap = std::move(tapped);
        close = std::move(closed);
        ++shows;
    }
    void hideBanner() override { shown = false; }

    bool shown = false;
    int shows = 0;
    std::string text;
    std::vector<std::string> buttons;
    std::function<void(int)> tap;
    std::function<void()> close;
};

}  // namespace vx::test
