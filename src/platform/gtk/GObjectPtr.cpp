/*
 * Adds and drops GObject references through GLib for GObjectPtr.
 */
#include "platform/gtk/GObjectPtr.h"

#include <glib-object.h>

namespace vx::gobject {

void ref(void* object) {
    g_object_ref(object);
}
void unref(void* object) {
    g_object_unref(object);
}

}  // namespace vx::gobject
