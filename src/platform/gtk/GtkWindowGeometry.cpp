/*
 * Reads and requests window geometry through GDK, and on X11 also through Xlib. The first
 * monitor's bottom edge is the origin for the y-up frame and visible frame that screenOfMonitor
 * derives from each monitor's top-down bounds and work area. placedFrameOf combines the X11 root
 * position, the _GTK_FRAME_EXTENTS shadow and the scale factor into a logical y-up frame. frameOf
 * has no position to read and pairs the window's size with its monitor's origin. requestFrame can
 * only maximize or resize the window.
 */
#include "platform/gtk/GtkWindowGeometry.h"

#include <gtk/gtk.h>

#include <cmath>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#endif

namespace vx {

namespace {

// Leaves room for rounding between logical and device pixels.
constexpr double kTolerance = 2;

Rect rectOf(const GdkRectangle& area) {
    return Rect{static_cast<double>(area.x), static_cast<double>(area.y),
                static_cast<double>(area.width), static_cast<double>(area.height)};
}

Rect geometryOf(GdkMonitor* monitor) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return rectOf(area);
}

// The display's monitors, in its order.
std::vector<GObjectPtr<GdkMonitor>> monitorsOf(GdkDisplay* display) {
    // g_list_model_get_item returns a new reference, which adopt takes over without adding
    // another.
    std::vector<GObjectPtr<GdkMonitor>> all;
    GListModel* monitors = gdk_display_get_monitors(display);
    for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
        all.push_back(
            GObjectPtr<GdkMonitor>::adopt(GDK_MONITOR(g_list_model_get_item(monitors, i))));
    }
    return all;
}

GObjectPtr<GdkMonitor> firstMonitor(GdkDisplay* display) {
    GListModel* monitors = gdk_display_get_monitors(display);
    if (g_list_model_get_n_items(monitors) == 0) return {};
    return GObjectPtr<GdkMonitor>::adopt(GDK_MONITOR(g_list_model_get_item(monitors, 0)));
}

// A window that is not yet realized has no surface, and a surface may be on no monitor; both cases
// fall back to the first monitor. The display's pointer is borrowed, hence retain.
GObjectPtr<GdkMonitor> monitorOf(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window))) {
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface)) {
            return GObjectPtr<GdkMonitor>::retain(monitor);
        }
    }
    return firstMonitor(display);
}

Rect workAreaOf(GdkMonitor* monitor, const Rect& geometry) {
#ifdef GDK_WINDOWING_X11
    // Only X11 reports a work area that leaves out panels; elsewhere the whole monitor counts as
    // visible.
    if (GDK_IS_X11_MONITOR(monitor)) {
        GdkRectangle area;
        gdk_x11_monitor_get_workarea(monitor, &area);
        return rectOf(area);
    }
#endif
    (void)monitor;
    return geometry;
}

// From y down from the desktop's top to y up from the first monitor's bottom.
Rect flipped(const Rect& area, double firstBottom) {
    // Example: with a first monitor 1080 high, a monitor 1080 high at y 1080 has its bottom at
    // 2160 and lands at y -1080, below the first monitor.
    return Rect{area.x, firstBottom - area.maxY(), area.width, area.height};
}

// Returns nothing when either monitor is missing, as on a display that has none.
std::optional<Screen> screenOfMonitor(GdkMonitor* monitor, GdkMonitor* first) {
    if (!monitor || !first) return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    Rect bounds = rectOf(area);
    gdk_monitor_get_geometry(first, &area);
    double firstBottom = rectOf(area).maxY();
    return Screen{bounds, flipped(bounds, firstBottom),
                  flipped(workAreaOf(monitor, bounds), firstBottom)};
}

}  // namespace

std::optional<Screen> screenOf(GtkWindow* window) {
    if (!window) return std::nullopt;
    auto monitor = monitorOf(window);
    auto first = firstMonitor(gtk_widget_get_display(GTK_WIDGET(window)));
    return screenOfMonitor(monitor.get(), first.get());
}

std::optional<Screen> firstScreenOf(GdkDisplay* display) {
    if (!display) return std::nullopt;
    auto first = firstMonitor(display);
    // The first monitor is its own reference, so its frame starts at y 0.
    return screenOfMonitor(first.get(), first.get());
}

std::vector<Rect> visibleFramesOf(GdkDisplay* display) {
    std::vector<Rect> frames;
    if (!display) return frames;
    auto first = firstMonitor(display);
    for (const auto& monitor : monitorsOf(display)) {
        if (auto screen = screenOfMonitor(monitor.get(), first.get())) {
            frames.push_back(screen->visibleFrame);
        }
    }
    return frames;
}

std::vector<Rect> monitorBoundsOf(GdkDisplay* display) {
    std::vector<Rect> bounds;
    if (!display) return bounds;
    for (const auto& monitor : monitorsOf(display)) bounds.push_back(geometryOf(monitor.get()));
    return bounds;
}

bool fullscreenOnMonitor(GtkWindow* window, const Rect& wanted) {
    if (!window) return false;
    for (const auto& monitor : monitorsOf(gtk_widget_get_display(GTK_WIDGET(window)))) {
        // Only an exact match counts: the wanted rectangle must equal a monitor's geometry as
        // monitorBoundsOf gives it.
        if (geometryOf(monitor.get()) == wanted) {
            // Without a window manager the full-screen state is never applied (GDK only moves the
            // window there); the monitor's size makes the window cover it all the same.
            gtk_window_set_default_size(window, static_cast<int>(wanted.width),
                                        static_cast<int>(wanted.height));
            gtk_window_fullscreen_on_monitor(window, monitor.get());
            return true;
        }
    }
    return false;
}

std::optional<Rect> frameOf(GtkWindow* window) {
    auto screen = screenOf(window);
    if (!screen) return std::nullopt;
    int width = gtk_widget_get_width(GTK_WIDGET(window));
    int height = gtk_widget_get_height(GTK_WIDGET(window));
    // Before the window is allocated, its width and height read as 0, so the requested default
    // size stands in. With neither set there is no frame.
    if (width <= 0 || height <= 0) gtk_window_get_default_size(window, &width, &height);
    if (width <= 0 || height <= 0) return std::nullopt;
    // The position is the monitor's top-down bounds origin, not a y-up one.
    return Rect{screen->bounds.x, screen->bounds.y, static_cast<double>(width),
                static_cast<double>(height)};
}

std::array<long, 4> frameExtentsOf(GtkWindow* window) {
    std::array<long, 4> extents{0, 0, 0, 0};
#ifdef GDK_WINDOWING_X11
    GdkSurface* surface = window ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return extents;
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The request asks for up to 4 longs. Xlib returns format-32 data as an array of C long, so
    // the cast below matches. Values are copied only when all four CARDINALs came back, and the
    // buffer is freed in any case.
    Atom property = XInternAtom(display, "_GTK_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display, gdk_x11_surface_get_xid(surface), property, 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 4) {
            const auto* values = reinterpret_cast<const long*>(data);
            for (std::size_t i = 0; i < 4; ++i) extents[i] = values[i];
        }
        XFree(data);
    }
#else
    (void)window;
#endif
    return extents;
}

std::optional<Rect> placedFrameOf(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    // An unmapped window has not been placed by the window manager yet.
    if (!window || !gtk_widget_get_mapped(GTK_WIDGET(window))) return std::nullopt;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    const auto screen = screenOf(window);
    if (!surface || !GDK_IS_X11_SURFACE(surface) || !screen) return std::nullopt;
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    const ::Window xid = gdk_x11_surface_get_xid(surface);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xid, &attributes)) return std::nullopt;
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    // Translating the window's origin into root coordinates gives its desktop position in device
    // pixels, shadow included.
    if (!XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                               &child)) {
        return std::nullopt;
    }
    const auto extents = frameExtentsOf(window);
    const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    // The first monitor's bottom edge, in top-down desktop pixels: where y-up coordinates start.
    const double firstBottom = screen->frame.y + screen->bounds.maxY();
    Rect frame;
    // The extents are in device pixels like the X geometry, so they are removed before dividing by
    // the scale.
    frame.x = (rootX + extents[0]) / scale;
    frame.width = (attributes.width - extents[0] - extents[1]) / scale;
    frame.height = (attributes.height - extents[2] - extents[3]) / scale;
    // Example at scale 1 with firstBottom 1080: rootY 100, a top extent of 20 and a content height
    // of 600 give y = 1080 - 120 - 600 = 360.
    frame.y = firstBottom - (rootY + extents[2]) / scale - frame.height;
    return frame;
#else
    (void)window;
    return std::nullopt;
#endif
}

void requestFrame(GtkWindow* window, const Rect& frame) {
    if (!window) return;
    auto screen = screenOf(window);
    // kTolerance absorbs rounding: with a visible frame of 1920 by 1050, a frame of 1919 by 1049
    // still maximizes.
    bool coversVisibleArea = screen && frame.width >= screen->visibleFrame.width - kTolerance &&
                             frame.height >= screen->visibleFrame.height - kTolerance;
    if (coversVisibleArea) {
        gtk_window_maximize(window);
        return;
    }
    // Leaves any maximized state before the new default size is set; the position stays the window
    // manager's.
    gtk_window_unmaximize(window);
    gtk_window_set_default_size(window, static_cast<int>(std::lround(frame.width)),
                                static_cast<int>(std::lround(frame.height)));
}

}  // namespace vx
