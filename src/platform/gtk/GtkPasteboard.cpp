/*
 * Puts text or an encoded image on the default display's clipboard, and sends Paste to the focus
 * widget of the active toplevel window. Each call does nothing, or returns false, when there is no
 * display, the image cannot be decoded, or there is no focus.
 */
#include "platform/gtk/GtkPasteboard.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vx {

namespace {

GdkClipboard* displayClipboard() {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gdk_display_get_clipboard(display) : nullptr;
}

GtkWindow* activeWindow() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    // The first active toplevel wins; g_list_free frees only the list's nodes, not the windows.
    for (GList* item = toplevels; item && !active; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (gtk_window_is_active(window)) active = window;
    }
    g_list_free(toplevels);
    return active;
}

}  // namespace

void GtkPasteboard::setText(const std::string& text) {
    if (auto* clipboard = displayClipboard()) gdk_clipboard_set_text(clipboard, text.c_str());
}

bool GtkPasteboard::setImage(std::string_view bytes) {
    auto* clipboard = displayClipboard();
    if (!clipboard) return false;
    // The bytes are copied into a GBytes; if GDK cannot decode them, false is returned and the
    // clipboard is left as it was.
    g_autoptr(GBytes) data = g_bytes_new(bytes.data(), bytes.size());
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkTexture) texture = gdk_texture_new_from_bytes(data, &error);
    if (!texture) return false;
    gdk_clipboard_set_texture(clipboard, texture);
    return true;
}

void GtkPasteboard::pasteToFocus() {
    GtkWindow* window = activeWindow();
    GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
    if (!focus) return;
    // The focus may be a widget inside the web view; the engine pastes into the page's own focus.
    if (GtkWidget* page = gtk_widget_get_ancestor(focus, WEBKIT_TYPE_WEB_VIEW)) {
        webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(page),
                                                WEBKIT_EDITING_COMMAND_PASTE);
        return;
    }
    // If the focus widget has no "clipboard.paste" action, nothing happens.
    gtk_widget_activate_action(focus, "clipboard.paste", nullptr);
}

}  // namespace vx
