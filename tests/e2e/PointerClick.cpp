/*
 * Clicks a point of a GTK widget with the X server's own pointer, through xdotool.
 */
#include "PointerClick.h"

#include <cmath>
#include <string>

#include "ToolRun.h"
#include "platform/gtk/GtkDesktopWindow.h"

namespace vx::e2e {

bool clickAt(const GtkDesktopWindow& window, GtkWidget* widget, double x, double y, int button) {
    graphene_point_t inWidget = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
    graphene_point_t inWindow;
    GtkWidget* root = GTK_WIDGET(window.gtkWindow());
    // Turns the widget coordinates into window coordinates; this fails when the widget is not
    // inside the window.
    if (!gtk_widget_compute_point(widget, root, &inWidget, &inWindow)) return false;
    double surfaceX = 0;
    double surfaceY = 0;
    // The surface transform is the window's offset within its surface, which must be added for
    // xdotool's window-relative position.
    gtk_native_get_surface_transform(GTK_NATIVE(root), &surfaceX, &surfaceY);
    const auto found = runTool({"xdotool", "search", "--name", window.title()});
    if (!found || found->empty()) return false;
    // Only the first window whose name matches is used.
    const std::string id = found->substr(0, found->find('\n'));
    return runTool({"xdotool", "mousemove", "--window", id,
                    std::to_string(std::lround(inWindow.x + surfaceX)),
                    std::to_string(std::lround(inWindow.y + surfaceY)), "click",
                    std::to_string(button)})
        .has_value();
}

}  // namespace vx::e2e
