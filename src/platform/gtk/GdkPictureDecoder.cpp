/*
 * Converts a picture file to PNG bytes: gdk-pixbuf loads it with whichever loader reads it, then
 * saves it to a memory buffer as PNG.
 */
#include "platform/gtk/GdkPictureDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace vx {

std::optional<std::string> GdkPictureDecoder::pngOf(const std::filesystem::path& file) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbuf) picture = gdk_pixbuf_new_from_file(file.c_str(), &error);
    // An unreadable or unsupported file gives none; the error is freed unread.
    if (!picture) return std::nullopt;
    g_autofree gchar* bytes = nullptr;
    gsize length = 0;
    if (!gdk_pixbuf_save_to_buffer(picture, &bytes, &length, "png", &error, nullptr)) {
        return std::nullopt;
    }
    return std::string(bytes, length);
}

}  // namespace vx
