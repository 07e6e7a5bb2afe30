#pragma once

#include "platform/Rect.h"

namespace vx {

class WebView;

// A layer laid over a page's web view, below the window's floating panels, that shows other web
// views (the web blocks) at explicit rectangles inside a clip rectangle. Clicks on its empty
// area reach the page below. Block frames are relative to the clip's origin; numbers out of the
// desktop's range are clamped. Main thread only.
class PassThroughView {
public:
    virtual ~PassThroughView() = default;

    // Lays the layer directly over `page`; false when `page` is not shown where a layer can go.
    virtual bool attach(WebView& page) = 0;
    // Takes the layer off the page it lies over; its blocks stay in it.
    virtual void detach() = 0;
    virtual bool isAttached() const = 0;

    // The part of the page the blocks show in, in the page view's coordinates.
    virtual void setClip(Rect clip) = 0;
    virtual Rect clip() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;

    // Adds `block` on top of the others, at a zero frame.
    virtual void add(WebView& block) = 0;
    virtual void remove(WebView& block) = 0;
    virtual void setFrame(WebView& block, Rect frame) = 0;
    // The frame given last; a zero rectangle for a view not in the layer.
    virtual Rect frameOf(const WebView& block) const = 0;
    virtual void setBlockHidden(WebView& block, bool hidden) = 0;
    virtual bool isBlockHidden(const WebView& block) const = 0;
};

}  // namespace vx
