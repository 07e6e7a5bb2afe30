#pragma once

#include <filesystem>
#include <functional>

#include "core/Result.h"

namespace vx {

class Window;

// Where a share sheet points: a one-pixel spot this far in from the top-right corner of the
// window's content; the sheet opens downward from it.
struct ShareAnchor {
    double fromRight = 0;
    double fromTop = 0;
};

// The desktop's way to hand a file to another application. Main thread only.
class ShareSheet {
public:
    // True when the file went to an application, false when the user dismissed the sheet; a
    // failure carries the desktop's message.
    using Done = std::function<void(Result<bool>)>;

    virtual ~ShareSheet() = default;

    // Offers the applications that take `file` over `parent`. `done` runs exactly once on the
    // main thread: also when the window goes away (dismissed) or a newer sheet over the same
    // window takes its place (dismissed).
    virtual void share(Window& parent, const std::filesystem::path& file, ShareAnchor anchor,
                       Done done) = 0;
};

}  // namespace vx
