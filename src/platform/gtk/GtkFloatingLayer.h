#pragma once

#include <optional>

#include "platform/FloatingLayer.h"
#include "platform/Rect.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace vx {

// A window's floating layer as a GTK widget of ours: it places its children at explicit
// rectangles (negative origins allowed), clips them to itself, and is never the target of a
// click itself, so a click on its empty area reaches what lies below. Children stack in child
// order, the last on top. Its panels are GtkPanelViews. Main thread only.
class GtkFloatingLayer final : public FloatingLayer {
public:
    GtkFloatingLayer();

    GtkWidget* widget() const;
    // The layer's size, at the origin.
    Rect bounds() const override;
    // FloatingLayer, for GtkPanelViews.
    void add(PanelView& panel, Rect frame) override;
    bool holds(const PanelView& panel) const override;
    void raise(PanelView& panel) override;

    // Makes `child` the layer's top child at `frame`, taking it from any other parent.
    void place(GtkWidget* child, Rect frame);
    // Moves or resizes a child; with `fill` it follows the layer's whole size instead.
    void setFrame(GtkWidget* child, Rect frame, bool fill = false);
    // The frame a child was given; the layer's bounds while it fills.
    Rect frameOf(GtkWidget* child) const;
    bool holds(GtkWidget* child) const;
    // Brings a child above the others.
    void raise(GtkWidget* child);

    // The same for a child that knows only its parent widget: nothing changes on screen while
    // it is in no layer, but the frame is kept for when it is placed.
    static void setFrameOf(GtkWidget* child, Rect frame, bool fill);
    // Where a child is shown now; none before it has been given a frame.
    static std::optional<Rect> shownFrameOf(GtkWidget* child);

private:
    GObjectPtr<GtkWidget> widget_;
};

}  // namespace vx
