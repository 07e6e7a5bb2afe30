/*
 * Builds one GTK toplevel for the Window interface and drives it. The constructor puts a
 * crossfading stack, which holds the content overlay and later any browser widget, under an
 * overlay that also carries the floating layer. It connects the destroy, focus and close-request
 * signals to the callbacks the owner sets. Once GTK destroys the window, closed_ is set and
 * window_ cleared, and every later call checks closed_ first and then does nothing or answers
 * empty. Geometry, fullscreen, menu bar and screen work goes to helpers that take the raw
 * GtkWindow, always from the main queue's thread.
 */
#include "platform/gtk/GtkDesktopWindow.h"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkBrowserView.h"
#include "platform/gtk/GtkMenuBar.h"
#include "platform/gtk/GtkWebView.h"
#include "platform/gtk/GtkWindowGeometry.h"

namespace vx {

namespace {

// How long the content and the browser take to crossfade.
constexpr guint kBrowserFadeMs = 250;

// Clamps negatives to zero, then rounds half away from zero: 12.5 points gives 13 pixels and -3
// gives 0.
int pixels(double points) {
    return static_cast<int>(std::lround(std::max(0.0, points)));
}

}  // namespace

// Static handlers that get the window object as user data, so they must not outlive it; the
// destructor disconnects them by that data.
struct GtkDesktopWindow::Signals {
    static void activeChanged(GObject*, GParamSpec*, gpointer self) {
        auto* window = static_cast<GtkDesktopWindow*>(self);
        // With no handler set, a focus change is ignored.
        if (!window->onActiveChanged_) return;
        guardGlibCallback("window focus handler", [&] { window->onActiveChanged_(); });
    }

    // TRUE keeps the window open: its owner closes it once it is ready.
    static gboolean closeRequested(GtkWindow*, gpointer self) {
        auto* window = static_cast<GtkDesktopWindow*>(self);
        // FALSE lets GTK go on and destroy the window itself when no owner has asked to decide.
        if (!window->onCloseRequest_) return FALSE;
        return guardGlibCallback("window close request handler", FALSE, [&] {
            window->onCloseRequest_();
            return TRUE;
        });
    }

    static void destroyed(GtkWidget*, gpointer self) {
        auto* window = static_cast<GtkDesktopWindow*>(self);
        // Set before anything else, so every method, the destructor included, stops touching the
        // destroyed GtkWindow.
        window->closed_ = true;
        window->window_ = nullptr;
        // Last: the callback may drop this window object.
        if (auto closed = std::exchange(window->onClosed_, nullptr)) {
            // std::exchange has already emptied onClosed_, so the callback runs at most once and
            // nothing of this object is read after it.
            guardGlibCallback("window close handler", closed);
        }
    }
};

// layer_ is declared after content_, so it is constructed before the body adds its widget over the
// stack.
GtkDesktopWindow::GtkDesktopWindow(GtkApplication* application, const MainQueue& queue)
    : window_(GTK_WINDOW(application ? gtk_application_window_new(application) : gtk_window_new())),
      queue_(queue),
      overlay_(gtk_overlay_new()),
      stack_(gtk_stack_new()),
      content_(gtk_overlay_new()) {
    VX_MAIN_THREAD_ONLY(queue_);
    // A window group of its own: the choosers and dialogs over this window join it, and only a
    // modal one of them holds its keyboard, not a modal window elsewhere in the program.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, window_);
    // Joining the group gives the window its own reference to it, so ours is dropped at once.
    g_object_unref(group);
    gtk_window_set_child(window_, overlay_);
    gtk_stack_set_transition_type(GTK_STACK(stack_), GTK_STACK_TRANSITION_TYPE_CROSSFADE);
    gtk_stack_set_transition_duration(GTK_STACK(stack_), kBrowserFadeMs);
    // As the stack's first child, the content overlay stays visible until showBrowser switches to
    // a browser.
    gtk_stack_add_named(GTK_STACK(stack_), content_, "content");
    gtk_overlay_set_child(GTK_OVERLAY(overlay_), stack_);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), layer_.widget());
    // All three handlers carry this as data, which the destructor's disconnect-by-data relies on.
    g_signal_connect(window_, "destroy", G_CALLBACK(Signals::destroyed), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(Signals::activeChanged), this);
    g_signal_connect(window_, "close-request", G_CALLBACK(Signals::closeRequested), this);
}

GtkDesktopWindow::~GtkDesktopWindow() {
    // After destroy, window_ is null and the handlers went with the window, so there is nothing
    // left to undo.
    if (closed_) return;
    // Disconnecting first keeps destroyed() from running inside gtk_window_destroy and calling
    // onClosed_ on an object being torn down.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_window_destroy(window_);
}

void GtkDesktopWindow::setTitle(const std::string& title) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Stored even when closed, so title() still returns the last title set.
    title_ = title;
    if (!closed_) gtk_window_set_title(window_, title.c_str());
}

void GtkDesktopWindow::setMinimumSize(Size size) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (closed_) return;
    gtk_widget_set_size_request(GTK_WIDGET(window_), pixels(size.width), pixels(size.height));
}

void GtkDesktopWindow::setDefaultSize(Size size) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!closed_) gtk_window_set_default_size(window_, pixels(size.width), pixels(size.height));
}

void GtkDesktopWindow::setContent(WebView& view) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Only a GtkWebView has a widget to place; any other view, or a closed window, is ignored.
    auto* gtkView = dynamic_cast<GtkWebView*>(&view);
    if (!gtkView || closed_) return;
    GtkWidget* widget = gtkView->widget();
    if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
        // Already this window's content: nothing to move.
        if (parent == content_) return;
        // A view held by another overlay, such as another window's content, is detached first, as
        // a GTK widget has one parent at a time.
        if (GTK_IS_OVERLAY(parent)) gtk_overlay_set_child(GTK_OVERLAY(parent), nullptr);
    }
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(content_), widget);
}

void GtkDesktopWindow::showBrowser(BrowserView* browser) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (closed_) return;
    auto* gtkBrowser = dynamic_cast<GtkBrowserView*>(browser);
    // A null or non-GTK browser sends the stack back to the content.
    if (!gtkBrowser) {
        gtk_stack_set_visible_child(GTK_STACK(stack_), content_);
        return;
    }
    GtkWidget* widget = gtkBrowser->widget();
    // The browser widget joins the stack once, on its first showing, as "browser"; later calls
    // only switch to it.
    if (gtk_widget_get_parent(widget) != stack_) {
        // A widget that already has a parent elsewhere is left where it is and nothing changes.
        if (gtk_widget_get_parent(widget)) return;
        gtk_stack_add_named(GTK_STACK(stack_), widget, "browser");
    }
    gtk_stack_set_visible_child(GTK_STACK(stack_), widget);
}

void GtkDesktopWindow::present() {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!closed_) gtk_window_present(window_);
}

void GtkDesktopWindow::close() {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!closed_) gtk_window_destroy(window_);
}

bool GtkDesktopWindow::isActive() const {
    VX_MAIN_THREAD_ONLY(queue_);
    return !closed_ && gtk_window_is_active(window_);
}

void GtkDesktopWindow::setOnClosed(std::function<void()> closed) {
    VX_MAIN_THREAD_ONLY(queue_);
    onClosed_ = std::move(closed);
}

// Records a paintable of the whole window at its current size into a render node, renders that
// with the window's own renderer, and saves the texture; a window of zero width or height, or one
// without a renderer, gives false.
bool GtkDesktopWindow::saveSnapshot(const std::filesystem::path& png) const {
    VX_MAIN_THREAD_ONLY(queue_);
    if (closed_) return false;
    GtkWidget* widget = GTK_WIDGET(window_);
    int width = gtk_widget_get_width(widget);
    int height = gtk_widget_get_height(widget);
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(widget));
    if (width <= 0 || height <= 0 || !renderer) return false;

    // g_autoptr releases the paintable, node and texture on every return path.
    g_autoptr(GdkPaintable) paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    // This consumes the snapshot, so it needs no separate free.
    g_autoptr(GskRenderNode) node = gtk_snapshot_free_to_node(snapshot);
    if (!node) return false;
    graphene_rect_t area =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    g_autoptr(GdkTexture) texture = gsk_renderer_render_texture(renderer, node, &area);
    return texture && gdk_texture_save_to_png(texture, png.c_str());
}

void GtkDesktopWindow::setOnActiveChanged(std::function<void()> changed) {
    VX_MAIN_THREAD_ONLY(queue_);
    onActiveChanged_ = std::move(changed);
}

void GtkDesktopWindow::setOnCloseRequest(std::function<void()> request) {
    VX_MAIN_THREAD_ONLY(queue_);
    onCloseRequest_ = std::move(request);
}

std::optional<Rect> GtkDesktopWindow::frame() const {
    VX_MAIN_THREAD_ONLY(queue_);
    return closed_ ? std::nullopt : frameOf(window_);
}

std::optional<Rect> GtkDesktopWindow::placedFrame() const {
    VX_MAIN_THREAD_ONLY(queue_);
    return closed_ ? std::nullopt : placedFrameOf(window_);
}

void GtkDesktopWindow::setFrame(Rect frame) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!closed_) requestFrame(window_, frame);
}

void GtkDesktopWindow::fullscreenOn(Rect monitor) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!closed_) fullscreenOnMonitor(window_, monitor);
}

void GtkDesktopWindow::hideMenuBar() {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!closed_) GtkMenuBar::leaveOut(window_);
}

std::optional<Screen> GtkDesktopWindow::screen() const {
    VX_MAIN_THREAD_ONLY(queue_);
    return closed_ ? std::nullopt : screenOf(window_);
}

}  // namespace vx
