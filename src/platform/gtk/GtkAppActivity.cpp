/*
 * Follows whether any toplevel window of the process has the focus. Watching starts lazily on the
 * first isActive or setOnChanged: the toplevel list is followed for new windows, and each window
 * is marked under kWatchedKey so it gets exactly one is-active handler. Each focus notification
 * restarts one timer; when it fires, settle compares the current state with the last reported one
 * and calls the callback only when they differ.
 */
#include "platform/gtk/GtkAppActivity.h"

#include <gtk/gtk.h>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

// Marks a window whose focus changes this activity already follows.
constexpr const char* kWatchedKey = "vx-app-activity";

// The item count is read again on every pass, and each item comes back as a new reference that the
// adopting pointer takes over.
template <typename Visit>
void eachWindow(GListModel* toplevels, Visit&& visit) {
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto window = GObjectPtr<GtkWindow>::adopt(GTK_WINDOW(g_list_model_get_item(toplevels, i)));
        visit(window.get());
    }
}

}  // namespace

struct GtkAppActivity::Signals {
    static void windowsChanged(GListModel*, guint, guint, guint, gpointer self) {
        guardGlibCallback("window list change",
                          [&] { static_cast<GtkAppActivity*>(self)->watchWindows(); });
    }
    static void activeChanged(GObject*, GParamSpec*, gpointer self) {
        guardGlibCallback("window focus change",
                          [&] { static_cast<GtkAppActivity*>(self)->focusMoved(); });
    }
    // The id is cleared first because returning G_SOURCE_REMOVE ends the source; a stale id would
    // later be removed a second time by focusMoved or the destructor.
    static gboolean settled(gpointer self) {
        auto& activity = *static_cast<GtkAppActivity*>(self);
        activity.settleTimer_ = 0;
        guardGlibCallback("focus settled", [&] { activity.settle(); });
        return G_SOURCE_REMOVE;
    }
};

GtkAppActivity::GtkAppActivity() = default;

// Handlers are found by this object as their data, and the mark is cleared so a later activity can
// watch the same windows again.
GtkAppActivity::~GtkAppActivity() {
    if (settleTimer_ != 0) g_source_remove(settleTimer_);
    if (!toplevels_) return;
    eachWindow(toplevels_, [this](GtkWindow* window) {
        g_signal_handlers_disconnect_by_data(window, this);
        g_object_set_data(G_OBJECT(window), kWatchedKey, nullptr);
    });
    g_signal_handlers_disconnect_by_data(toplevels_, this);
}

void GtkAppActivity::startWatching() const {
    if (toplevels_) return;
    toplevels_ = gtk_window_get_toplevels();
    auto* self = const_cast<GtkAppActivity*>(this);
    g_signal_connect(toplevels_, "items-changed", G_CALLBACK(Signals::windowsChanged), self);
    watchWindows();
    // Seeded with the state at the start, so the first settle reports only a real change.
    reported_ = isActive();
}

bool GtkAppActivity::isActive() const {
    startWatching();
    bool active = false;
    eachWindow(toplevels_, [&active](GtkWindow* window) {
        if (gtk_window_is_active(window)) active = true;
    });
    return active;
}

void GtkAppActivity::setOnChanged(std::function<void(bool active)> changed) {
    startWatching();
    changed_ = std::move(changed);
}

// Called again on every change to the list; the mark skips windows that already have their
// handler.
void GtkAppActivity::watchWindows() const {
    auto* self = const_cast<GtkAppActivity*>(this);
    eachWindow(toplevels_, [self](GtkWindow* window) {
        if (g_object_get_data(G_OBJECT(window), kWatchedKey)) return;
        g_object_set_data(G_OBJECT(window), kWatchedKey, self);
        g_signal_connect(window, "notify::is-active", G_CALLBACK(Signals::activeChanged), self);
    });
}

void GtkAppActivity::focusMoved() {
    // Restarting the timer means focus leaving one window and reaching another within the settle
    // time ends in a single settle.
    if (settleTimer_ != 0) g_source_remove(settleTimer_);
    settleTimer_ = g_timeout_add(kSettleMilliseconds, Signals::settled, this);
}

void GtkAppActivity::settle() {
    const bool active = isActive();
    // Focus that moved between our windows ends where it began and reports nothing.
    if (active == reported_) return;
    reported_ = active;
    if (changed_) changed_(active);
}

}  // namespace vx
