/*
 * Sends log text to GLib; `%.*s` prints exactly the view's bytes, since a string_view need not end
 * in a null.
 */
#include "platform/gtk/GlibLogger.h"

#include <glib.h>

namespace vx {

void GlibLogger::printLine(std::string_view line) {
    g_printerr("%.*s\n", static_cast<int>(line.size()), line.data());
}

void GlibLogger::warning(std::string_view text) {
    g_warning("%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace vx
