#pragma once

#include <string>

namespace vx {

struct AppContext;
class WebViewController;

// Shows a short message on behalf of `host`'s window, or of the front window without one (with
// neither, nothing happens): in its browser when that is shown, else through the page's Orb.
// Main thread.
void showPageToast(AppContext& context, WebViewController* host, const std::string& text);

}  // namespace vx
