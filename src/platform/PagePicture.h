#pragma once

#include <optional>
#include <string>

#include "platform/Rect.h"

namespace vx {

// A picture of an area of a page's document as the screen shows it. Immutable; may be read from
// any thread.
class PagePicture {
public:
    virtual ~PagePicture() = default;
    // The area it shows, in the document's CSS pixels (scrolling ignored).
    virtual Rect area() const = 0;
    // The picture as PNG bytes; none when it cannot be encoded.
    virtual std::optional<std::string> png() const = 0;
};

}  // namespace vx
