#pragma once

#include "platform/Window.h"

namespace vx {

// A picture of a whole page document as the screen shows it. Immutable; may be read from any
// thread.
class PagePicture {
public:
    virtual ~PagePicture() = default;
    // The document's size in CSS pixels.
    virtual Size size() const = 0;
};

}  // namespace vx
