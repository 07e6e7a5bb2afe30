#pragma once

#include <gdk/gdk.h>

namespace vx {

// Adds `css` for every widget of `display` at the application's priority, once: later calls with
// the same `name` on that display change nothing. Nothing without a display.
void addDisplayStyle(GdkDisplay* display, const char* name, const char* css);

}  // namespace vx
