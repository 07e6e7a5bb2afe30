#pragma once

#include "platform/PanelView.h"
#include "platform/Rect.h"

namespace vx {

// A window's layer of floating panels, over everything else in it: it places its panels at
// explicit rectangles and lets clicks on its empty area through to what lies below.
class FloatingLayer {
public:
    virtual ~FloatingLayer() = default;
    // The layer's size, at the origin; the area panels are kept in.
    virtual Rect bounds() const = 0;
    // Takes `panel` out of any other layer and places it here at `frame`, on top.
    virtual void add(PanelView& panel, Rect frame) = 0;
    virtual bool holds(const PanelView& panel) const = 0;
    // Brings `panel`, one of this layer's, above the others.
    virtual void raise(PanelView& panel) = 0;
};

}  // namespace vx
