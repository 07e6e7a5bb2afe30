#include "platform/gtk/GtkVideoPlayer.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDesktopWindow.h"

namespace vx {

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr const char* kTitle = "Video";

}  // namespace

}  // namespace vx

// A paintable that draws another one turned clockwise by a multiple of 90 degrees.
G_DECLARE_FINAL_TYPE(VxTurnedPaintable, vx_turned_paintable, VX, TURNED_PAINTABLE, GObject)

struct _VxTurnedPaintable {
    GObject parent_instance;
    GdkPaintable* inner;
    int degrees;
    gulong contentsHandler;
    gulong sizeHandler;
};

static bool turnedSideways(VxTurnedPaintable* self) {
    return self->degrees % 180 != 0;
}

static void vx_turned_paintable_snapshot(GdkPaintable* paintable, GdkSnapshot* snapshot,
                                         double width, double height) {
    auto* self = VX_TURNED_PAINTABLE(paintable);
    auto* shot = GTK_SNAPSHOT(snapshot);
    gtk_snapshot_save(shot);
    // Turned about the top left corner, then moved back into the area.
    graphene_point_t offset = GRAPHENE_POINT_INIT(0, 0);
    if (self->degrees == 90 || self->degrees == 180) offset.x = static_cast<float>(width);
    if (self->degrees == 180 || self->degrees == 270) offset.y = static_cast<float>(height);
    gtk_snapshot_translate(shot, &offset);
    gtk_snapshot_rotate(shot, static_cast<float>(self->degrees));
    if (turnedSideways(self)) {
        gdk_paintable_snapshot(self->inner, snapshot, height, width);
    } else {
        gdk_paintable_snapshot(self->inner, snapshot, width, height);
    }
    gtk_snapshot_restore(shot);
}

static int vx_turned_paintable_get_intrinsic_width(GdkPaintable* paintable) {
    auto* self = VX_TURNED_PAINTABLE(paintable);
    return turnedSideways(self) ? gdk_paintable_get_intrinsic_height(self->inner)
                                : gdk_paintable_get_intrinsic_width(self->inner);
}

static int vx_turned_paintable_get_intrinsic_height(GdkPaintable* paintable) {
    auto* self = VX_TURNED_PAINTABLE(paintable);
    return turnedSideways(self) ? gdk_paintable_get_intrinsic_width(self->inner)
                                : gdk_paintable_get_intrinsic_height(self->inner);
}

static void vx_turned_paintable_iface_init(GdkPaintableInterface* iface) {
    iface->snapshot = vx_turned_paintable_snapshot;
    iface->get_intrinsic_width = vx_turned_paintable_get_intrinsic_width;
    iface->get_intrinsic_height = vx_turned_paintable_get_intrinsic_height;
}

G_DEFINE_TYPE_WITH_CODE(VxTurnedPaintable, vx_turned_paintable, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GDK_TYPE_PAINTABLE, vx_turned_paintable_iface_init))

static void vx_turned_paintable_dispose(GObject* object) {
    auto* self = VX_TURNED_PAINTABLE(object);
    if (self->inner) {
        g_signal_handler_disconnect(self->inner, self->contentsHandler);
        g_signal_handler_disconnect(self->inner, self->sizeHandler);
        g_clear_object(&self->inner);
    }
    G_OBJECT_CLASS(vx_turned_paintable_parent_class)->dispose(object);
}

static void vx_turned_paintable_class_init(VxTurnedPaintableClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = vx_turned_paintable_dispose;
}

static void vx_turned_paintable_init(VxTurnedPaintable*) {}

// Takes a reference to `inner`; the new paintable follows its contents and size.
static GdkPaintable* vx_turned_paintable_new(GdkPaintable* inner, int degrees) {
    auto* self = VX_TURNED_PAINTABLE(g_object_new(vx_turned_paintable_get_type(), nullptr));
    self->inner = GDK_PAINTABLE(g_object_ref(inner));
    self->degrees = degrees;
    self->contentsHandler = g_signal_connect_swapped(
        inner, "invalidate-contents", G_CALLBACK(gdk_paintable_invalidate_contents), self);
    self->sizeHandler = g_signal_connect_swapped(inner, "invalidate-size",
                                                 G_CALLBACK(gdk_paintable_invalidate_size), self);
    return GDK_PAINTABLE(self);
}

namespace vx {

namespace {

// What the player window keeps until it goes.
struct Playback {
    GtkMediaStream* media = nullptr;
    double atSeconds = 0;
    bool mapped = false;
    bool started = false;
    std::function<void()> closed;
};

// Once the file is prepared and the window shown: the seek, then playback.
void startWhenReady(Playback* playback) {
    GtkMediaStream* media = playback->media;
    if (playback->started || !playback->mapped || !gtk_media_stream_is_prepared(media)) return;
    playback->started = true;
    if (playback->atSeconds > 0 && gtk_media_stream_is_seekable(media)) {
        gtk_media_stream_seek(media, static_cast<gint64>(playback->atSeconds * G_USEC_PER_SEC));
    }
    gtk_media_stream_play(media);
}

}  // namespace

void GtkVideoPlayer::play(Window& parent, const std::filesystem::path& file, double atSeconds,
                          int turnDegrees, std::function<void()> closed) {
    auto* playback = new Playback{gtk_media_file_new_for_filename(file.c_str()), atSeconds, false,
                                  false, std::move(closed)};
    GtkMediaStream* media = playback->media;
    GdkPaintable* shown = turnDegrees % 360 != 0
                              ? vx_turned_paintable_new(GDK_PAINTABLE(media), turnDegrees % 360)
                              : GDK_PAINTABLE(g_object_ref(media));
    GtkWidget* picture = gtk_picture_new_for_paintable(shown);
    g_object_unref(shown);
    gtk_widget_set_vexpand(picture, TRUE);
    GtkWidget* controls = gtk_media_controls_new(media);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), picture);
    gtk_box_append(GTK_BOX(box), controls);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), kTitle);
    gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
    if (auto* owner = dynamic_cast<GtkDesktopWindow*>(&parent)) {
        gtk_window_set_transient_for(GTK_WINDOW(window), owner->gtkWindow());
        gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    }
    gtk_window_set_child(GTK_WINDOW(window), box);

    g_signal_connect(media, "notify::prepared",
                     G_CALLBACK(+[](GtkMediaStream*, GParamSpec*, gpointer data) {
                         startWhenReady(static_cast<Playback*>(data));
                     }),
                     playback);
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* playback = static_cast<Playback*>(data);
                         playback->mapped = true;
                         startWhenReady(playback);
                     }),
                     playback);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* playback = static_cast<Playback*>(data);
                         g_signal_handlers_disconnect_by_data(playback->media, playback);
                         gtk_media_stream_pause(playback->media);
                         g_object_unref(playback->media);
                         auto closed = std::move(playback->closed);
                         delete playback;
                         guardGlibCallback("Closing the player", [&closed] {
                             if (closed) closed();
                         });
                     }),
                     playback);
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace vx
