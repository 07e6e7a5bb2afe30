#pragma once

#include <functional>

#include "platform/BannerView.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace vx {

// The notice at the bottom of a floating panel: a dark blue rounded bar with a text, filled
// buttons and a close button. It sits as an overlay over the site's page, 10 px in from its
// sides and bottom, 46 px high, and is hidden until shown. Main thread only.
class GtkPanelBanner final : public BannerView {
public:
    static constexpr int kHeight = 46;
    static constexpr int kInset = 10;

    GtkPanelBanner();
    ~GtkPanelBanner() override;
    GtkPanelBanner(const GtkPanelBanner&) = delete;
    GtkPanelBanner& operator=(const GtkPanelBanner&) = delete;

    void showBanner(const std::string& text, const std::vector<std::string>& buttons,
                    std::function<void(int index)> tapped, std::function<void()> closed) override;
    void hideBanner() override;

    // The banner's widget, for the panel to place over its page.
    GtkWidget* widget() const { return root_.get(); }

    struct Signals;

private:
    GObjectPtr<GtkWidget> root_;
    GtkWidget* label_ = nullptr;
    GtkWidget* buttons_ = nullptr;
    std::function<void(int)> tapped_;
    std::function<void()> closed_;
};

}  // namespace vx
