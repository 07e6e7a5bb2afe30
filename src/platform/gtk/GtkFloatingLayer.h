#pragma once

#include "platform/Rect.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace vx {

// A window's floating layer as a GTK widget of ours: it places its children at explicit
// rectangles (negative origins allowed), clips them to itself, and is never the target of a
// click itself, so a click on its empty area reaches what lies below. Children stack in child
// order, the last on top. Main thread only.
class GtkFloatingLayer {
public:
    GtkFloatingLayer();

    GtkWidget* widget() const;
    // The layer's size, at the origin.
    Rect bounds() const;
    // Makes `child` the layer's top child at `frame`, taking it from any other parent.
    void place(GtkWidget* child, Rect frame);
    // Moves or resizes a child; with `fill` it follows the layer's whole size instead.
    void setFrame(GtkWidget* child, Rect frame, bool fill = false);
    // The frame a child was given; the layer's bounds while it fills.
    Rect frameOf(GtkWidget* child) const;
    bool holds(GtkWidget* child) const;
    // Brings a child above the others.
    void raise(GtkWidget* child);

private:
    GObjectPtr<GtkWidget> widget_;
};

}  // namespace vx
