#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/Rect.h"
#include "platform/Screen.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GdkDisplay GdkDisplay;

namespace vx {

// Window geometry on a GTK desktop, where the window manager places windows and GTK 4 can
// neither read nor set a window's position.

// The monitor the window is on (the first monitor before it shows). Bounds in logical pixels
// from the top-left of the desktop; frame and visible frame converted to coordinates from the
// bottom-left of the first monitor. The visible frame is the X11 work area, or the whole monitor
// where the desktop does not tell.
std::optional<Screen> screenOf(GtkWindow* window);

// The first monitor of `display` as a screen, as screenOf gives it; nothing without a monitor.
std::optional<Screen> firstScreenOf(GdkDisplay* display);

// The visible frame of every monitor of `display`, in coordinates from the bottom-left of the
// first monitor.
std::vector<Rect> visibleFramesOf(GdkDisplay* display);

// The geometry of every monitor of `display`, in bounds coordinates, in the display's order.
std::vector<Rect> monitorBoundsOf(GdkDisplay* display);

// Full screen on the monitor of `display` whose geometry is `monitor`; false when none is.
bool fullscreenOnMonitor(GtkWindow* window, const Rect& monitor);

// The window's size, placed at its monitor's origin: the position is the window manager's.
std::optional<Rect> frameOf(GtkWindow* window);

// The window's frame as placed on the desktop, without the shadow GTK draws around its own
// decorations, in coordinates from the bottom-left of the first monitor. Only where the desktop
// tells where windows are (X11) and once the window shows; nothing elsewhere (Wayland).
std::optional<Rect> placedFrameOf(GtkWindow* window);

// The shadow GTK draws around the decorations it draws itself, in device pixels: left, right,
// top, bottom. Zeros for a window that is no X11 window or has none.
std::array<long, 4> frameExtentsOf(GtkWindow* window);

// The nearest the desktop allows to `frame`: a frame that covers the monitor's visible area
// maximizes the window (the window manager fits it below its panels); any other frame restores
// the window and gives it that size, wherever the window manager keeps it.
void requestFrame(GtkWindow* window, const Rect& frame);

}  // namespace vx
