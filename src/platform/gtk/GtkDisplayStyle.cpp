#include "platform/gtk/GtkDisplayStyle.h"

#include <gtk/gtk.h>

namespace vx {

void addDisplayStyle(GdkDisplay* display, const char* name, const char* css) {
    if (!display) return;
    // The display keeps the provider under `name`, which is also how a second call knows.
    const GQuark key = g_quark_from_string(name);
    if (g_object_get_qdata(G_OBJECT(display), key)) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_qdata_full(G_OBJECT(display), key, provider, g_object_unref);
}

}  // namespace vx
