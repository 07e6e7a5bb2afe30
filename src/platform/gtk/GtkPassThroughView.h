#pragma once

#include "platform/PassThroughView.h"
#include "platform/gtk/GtkFloatingLayer.h"

namespace vx {

// The web blocks' layer as GTK widgets: an outer layer laid as an overlay over the page's
// GtkWebView (in the page's own GtkOverlay, so the window's floating panels stay above it), and
// inside it an inner layer at the clip rectangle that holds the block views. Both are the
// floating layer's widget: they clip, and take no click on their empty area. Takes GtkWebViews
// only. Main thread only.
class GtkPassThroughView final : public PassThroughView {
public:
    // The style class of a block view, whose corners are rounded.
    static constexpr const char* kBlockClass = "vx-web-block";

    GtkPassThroughView();
    ~GtkPassThroughView() override;
    GtkPassThroughView(const GtkPassThroughView&) = delete;
    GtkPassThroughView& operator=(const GtkPassThroughView&) = delete;

    bool attach(WebView& page) override;
    void detach() override;
    bool isAttached() const override;
    void setClip(Rect clip) override;
    Rect clip() const override;
    void setHidden(bool hidden) override;
    bool isHidden() const override;
    void add(WebView& block) override;
    void remove(WebView& block) override;
    void setFrame(WebView& block, Rect frame) override;
    Rect frameOf(const WebView& block) const override;
    void setBlockHidden(WebView& block, bool hidden) override;
    bool isBlockHidden(const WebView& block) const override;

    // The widget laid over the page.
    GtkWidget* widget() const { return outer_.widget(); }

private:
    GtkFloatingLayer outer_;
    GtkFloatingLayer inner_;
};

}  // namespace vx
