#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "platform/WebView.h"

namespace vx {

// The file-drop script of an outside site's web view: it reports a drop of suite files through
// "vxDrop" and offers __vxPutFiles to hand them over. Both live in a script world of their own,
// in the main frame only.
struct FileDrop {
    static constexpr const char* kWorld = "vx-drop";
    static constexpr const char* kHandlerName = "vxDrop";

    // The export keys and the drop point, in CSS pixels of the main frame's viewport.
    using Dropped = std::function<void(std::vector<std::string> keys, double x, double y)>;

    // Adds the script and the handler to a web view's configuration. A main-frame message
    // whose "keys" is a list of texts reaches `dropped`; "x" or "y" that are not numbers read 0.
    // Anything else changes nothing.
    static void install(WebViewConfiguration& configuration, Dropped dropped);
    // The call that hands `files` ({name, mime, b64} records) to the page at (x, y), to be
    // evaluated in kWorld.
    static std::string putFilesScript(const Json& files, double x, double y);
};

}  // namespace vx
