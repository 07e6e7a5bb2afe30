#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "platform/SchemeTask.h"

namespace vx {

class GlibMainQueue;

// The `vxoffice` scheme of the process: one handler on the default web context that serves each
// request with the SchemeHandler of the web view that made it. The scheme is secure and
// CORS-enabled, so that its pages share the origin "vxoffice://app" and fetch each other.
namespace scheme_registration {

inline constexpr const char* kScheme = "vxoffice";

// Registers the scheme, once per process; before the first web view is made.
void ensureRegistered();

// Serves the requests of `view` with `handler` (held weakly) from now on.
void attach(WebKitWebView* view, std::weak_ptr<SchemeHandler> handler, GlibMainQueue& queue);
// Serves nothing more for `view`, which is going.
void detach(WebKitWebView* view);

}  // namespace scheme_registration
}  // namespace vx
