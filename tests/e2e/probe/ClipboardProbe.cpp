// Reads the X display's clipboard as another GTK program would, and prints what it holds as one
// JSON line: {"text": ...} for "text", {"width": ..., "height": ...} for "image", or
// {"error": ...}.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

// Reads the default display's clipboard asynchronously, as a texture when the argument is "image"
// and as text otherwise, then runs a main loop until either the read's callback or a 20-second
// timeout calls finish. finish stores one JSON line in the shared Reading and quits the loop, and
// main prints that line after the loop returns. Reading is the only state the callbacks share: it
// is passed to them as user data and lives on main's stack for the whole run.
struct Reading {
    GMainLoop* loop = nullptr;
    std::string line;
};

std::string jsonText(const char* text) {
    g_autoptr(GString) quoted = g_string_new("\"");
    for (const char* c = text; *c; ++c) {
        switch (*c) {
            case '"':
                g_string_append(quoted, "\\\"");
                break;
            case '\\':
                g_string_append(quoted, "\\\\");
                break;
            case '\n':
                g_string_append(quoted, "\\n");
                break;
            default:
                if (static_cast<unsigned char>(*c) < 0x20) {
                    g_string_append_printf(quoted, "\\u%04x", *c);
                } else {
                    g_string_append_c(quoted, *c);
                }
        }
    }
    g_string_append_c(quoted, '"');
    // The std::string is built from the GString's buffer before g_autoptr frees it at return.
    return quoted->str;
}

void finish(Reading& reading, std::string line) {
    reading.line = std::move(line);
    g_main_loop_quit(reading.loop);
}

void textRead(GObject* clipboard, GAsyncResult* result, gpointer data) {
    auto& reading = *static_cast<Reading*>(data);
    g_autoptr(GError) error = nullptr;
    g_autofree char* text =
        gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, &error);
    // A failed read reports the GError's message, and a missing error falls back to an empty
    // message.
    if (!text) return finish(reading, "{\"error\":" + jsonText(error ? error->message : "") + "}");
    finish(reading, "{\"text\":" + jsonText(text) + "}");
}

void textureRead(GObject* clipboard, GAsyncResult* result, gpointer data) {
    auto& reading = *static_cast<Reading*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkTexture) texture =
        gdk_clipboard_read_texture_finish(GDK_CLIPBOARD(clipboard), result, &error);
    if (!texture)
        return finish(reading, "{\"error\":" + jsonText(error ? error->message : "") + "}");
    // An image is reported only by its size, in pixels, as gdk_texture reports it.
    finish(reading, "{\"width\":" + std::to_string(gdk_texture_get_width(texture)) +
                        ",\"height\":" + std::to_string(gdk_texture_get_height(texture)) + "}");
}

gboolean timedOut(gpointer data) {
    finish(*static_cast<Reading*>(data), "{\"error\":\"timed out\"}");
    // G_SOURCE_REMOVE drops the timeout, so it fires no more than once.
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s text|image\n", argv[0]);
        return 2;
    }
    // Without a display it still prints a JSON error line, so the caller has one to parse.
    if (!gtk_init_check()) {
        std::puts("{\"error\":\"no display\"}");
        return 1;
    }
    Reading reading;
    reading.loop = g_main_loop_new(nullptr, FALSE);
    GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
    const std::string mode = argv[1];
    // Any mode other than "image" reads text, not only "text" itself.
    if (mode == "image") {
        gdk_clipboard_read_texture_async(clipboard, nullptr, textureRead, &reading);
    } else {
        gdk_clipboard_read_text_async(clipboard, nullptr, textRead, &reading);
    }
    g_timeout_add_seconds(20, timedOut, &reading);
    g_main_loop_run(reading.loop);
    g_main_loop_unref(reading.loop);
    // Prints whichever line finish stored, from the read or from the timeout.
    std::puts(reading.line.c_str());
    return 0;
}
