#pragma once

#include <gtk/gtk.h>

namespace vx {
class GtkDesktopWindow;
}

namespace vx::e2e {

// Clicks `button` (1 left, 3 right) by the X server's pointer at a point of `widget`'s
// coordinates in `window`; false when the point or the window cannot be found.
bool clickAt(const GtkDesktopWindow& window, GtkWidget* widget, double x, double y, int button);

}  // namespace vx::e2e
