#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/PanelView.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkPanelBanner.h"

typedef struct _GtkWidget GtkWidget;

namespace vx {

// A floating panel's widget: a rounded dark card with a title bar (a picker of grouped toggle
// buttons and icon buttons), the current site's page below it and seven resize grips. It lives in
// a GtkFloatingLayer; drags are measured in the layer's coordinates, which stay put while the
// panel moves. Main thread only.
class GtkPanelView final : public PanelView {
public:
    GtkPanelView(const PanelViewConfiguration& configuration, PanelViewDelegate& delegate);
    ~GtkPanelView() override;
    GtkPanelView(const GtkPanelView&) = delete;
    GtkPanelView& operator=(const GtkPanelView&) = delete;

    Rect frame() const override { return frame_; }
    void setFrame(Rect frame, double seconds = 0) override;
    bool isHidden() const override;
    void setHidden(bool hidden) override;
    void setFilling(bool filling) override;
    // Takes a GtkWebView; other pages cannot be shown in a GTK panel.
    void showPage(WebView* page) override;
    void selectSite(int index) override;
    void setButtonIcon(std::string_view button, const std::string& iconName) override;
    BannerView& banner() override { return banner_; }

    GtkWidget* widget() const { return card_.get(); }
    // Places the parts inside a card of `width` x `height` (the card's allocation).
    void allocateParts(int width, int height);

    struct Signals;

private:
    void buildBar(const PanelViewConfiguration& configuration);
    void buildGrips();
    void buildKeys(const PanelViewConfiguration& configuration);
    // A drag on `handle` (the bar or a grip) moves or resizes the panel.
    void addDrag(GtkWidget* handle);
    // Shows `frame` now, in the layer when the panel is in one.
    void applyFrame(Rect frame);
    void stopAnimation();

    PanelViewDelegate& delegate_;
    const std::string barDoubleClickButton_;
    GObjectPtr<GtkWidget> card_;
    GtkWidget* bar_ = nullptr;
    GtkWidget* web_ = nullptr;
    // Over the page, under the grips.
    GtkPanelBanner banner_;
    // The page shown now; its owner may let it go while it is shown. The pages shown before stay
    // in the card, hidden, until their owner lets them go.
    GObjectPtr<GtkWidget> page_;
    std::vector<GtkWidget*> sites_;
    std::vector<std::pair<std::string, GtkWidget*>> buttons_;
    std::vector<GtkWidget*> grips_;
    Rect frame_;
    bool filling_ = false;
    // Set while the picker is changed from here, so that it reports nothing.
    bool selecting_ = false;

    // The drag or resize under way: the pointer's start in the layer, the grip (-1: the bar), and
    // whether the gesture was cancelled before its end.
    double dragStartX_ = 0;
    double dragStartY_ = 0;
    int dragGrip_ = -1;
    bool dragCancelled_ = false;

    // The frame animation: from, to, its start on the frame clock (microseconds), its length.
    Rect animationFrom_;
    Rect animationTo_;
    long long animationStart_ = -1;
    double animationSeconds_ = 0;
    unsigned animationTick_ = 0;
};

}  // namespace vx
