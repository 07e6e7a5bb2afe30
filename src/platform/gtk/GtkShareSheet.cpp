/*
 * Shows a popover, anchored inside a window's content, that lists applications able to open a
 * file, and reports through Done whether one was launched. share finds the GTK window behind the
 * Window and makes a heap Sharing, which records itself on that window under kSheetKey so that a
 * newer sheet can answer the older one with false. Every way out goes through answer: a launch,
 * Cancel, the popover closing, a newer sheet or the window's destroy signal. answer acts once,
 * calls Done and posts the removal of the popover and the deletion of the Sharing to the main
 * queue. Only a successful launch gives true; a failed launch gives its error message as a
 * failure.
 */
#include "platform/gtk/GtkShareSheet.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "core/ThreadCheck.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDesktopWindow.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// Where a window keeps the sheet it shows, so a newer one can take its place.
constexpr const char* kSheetKey = "vx-share-sheet";
// The %s takes the file's name.
constexpr const char* kShareTitle = "Share “%s”";
// Enough of the file for its type to be told from its content when its name does not say.
constexpr std::size_t kSniffBytes = 4096;
constexpr int kChooserWidth = 360;
constexpr int kChooserHeight = 280;

std::string contentTypeOf(const fs::path& file) {
    std::string head(kSniffBytes, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A short or unreadable file leaves only the bytes read, down to none, so the guess rests on
    // the name alone.
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    g_autofree char* type =
        g_content_type_guess(file.filename().c_str(), reinterpret_cast<const guchar*>(head.data()),
                             head.size(), nullptr);
    // Falls back to the generic binary type when GLib gives no guess.
    return type ? type : "application/octet-stream";
}

// One sheet on screen, answered once: by a launch, a dismissal, a newer sheet or the window
// going away. Frees itself, later on the main queue, once answered.
class Sharing {
public:
    Sharing(MainQueue& queue, ShareSheet::Done done, fs::path file, GtkWindow* owner)
        : queue_(queue), done_(std::move(done)), file_(std::move(file)), owner_(owner) {}

    void show(GtkWidget* anchorWidget, ShareAnchor anchor) {
        // The older sheet answers first, which clears its own entry before this one takes the key.
        if (auto* older = static_cast<Sharing*>(g_object_get_data(G_OBJECT(owner_), kSheetKey))) {
            older->answer(Result<bool>::success(false));
        }
        g_object_set_data(G_OBJECT(owner_), kSheetKey, this);
        // The handler id is kept so that answer can disconnect it.
        ownerGone_ = g_signal_connect(owner_, "destroy", G_CALLBACK(ownerDestroyed), this);

        popover_ = gtk_popover_new();
        gtk_widget_set_parent(popover_, anchorWidget);
        // Held until this goes, whatever becomes of the window.
        held_ = GObjectPtr<GtkWidget>::retain(popover_);
        gtk_popover_set_position(GTK_POPOVER(popover_), GTK_POS_BOTTOM);
        const int width = gtk_widget_get_width(anchorWidget);
        // The spot is measured from the anchor's right edge: with a width of 800, fromRight 40.4
        // and fromTop 12.6, it lands at (760, 13); x clamps at 0 when fromRight exceeds the width.
        const GdkRectangle spot{
            std::max(0, width - static_cast<int>(std::lround(anchor.fromRight))),
            static_cast<int>(std::lround(anchor.fromTop)), 1, 1};
        gtk_popover_set_pointing_to(GTK_POPOVER(popover_), &spot);
        // content() creates chooser_, so it must run before the focus grab below.
        gtk_popover_set_child(GTK_POPOVER(popover_), content());
        g_signal_connect(popover_, "closed", G_CALLBACK(closed), this);
        gtk_popover_popup(GTK_POPOVER(popover_));
        gtk_widget_grab_focus(chooser_);
    }

    void answer(Result<bool> outcome) {
        // Later calls from other signals find the sheet already answered and do nothing.
        if (answered_) return;
        answered_ = true;
        g_signal_handler_disconnect(owner_, ownerGone_);
        // The key is cleared only while it still points here.
        if (g_object_get_data(G_OBJECT(owner_), kSheetKey) == this) {
            g_object_set_data(G_OBJECT(owner_), kSheetKey, nullptr);
        }
        // Moving Done out of the object means it can run only once.
        ShareSheet::Done done = std::move(done_);
        // The popover goes after the signal that answered has returned.
        queue_.post([this] {
            std::unique_ptr<Sharing> self(this);
            if (!popover_) return;
            // Disconnecting first keeps popdown's "closed" signal and any chooser signal from
            // reaching a Sharing about to be freed.
            g_signal_handlers_disconnect_by_data(popover_, this);
            g_signal_handlers_disconnect_by_data(chooser_, this);
            // ownerDestroyed may already have unparented the popover.
            if (gtk_widget_get_parent(popover_)) {
                gtk_popover_popdown(GTK_POPOVER(popover_));
                gtk_widget_unparent(popover_);
            }
        });
        // Done runs now, before the posted cleanup.
        guardGlibCallback("share sheet answer", [&] {
            if (done) done(std::move(outcome));
        });
    }

private:
    GtkWidget* content() {
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
        g_autofree char* heading = g_strdup_printf(kShareTitle, file_.filename().c_str());
        GtkWidget* label = gtk_label_new(heading);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
        gtk_widget_add_css_class(label, "heading");
        gtk_box_append(GTK_BOX(column), label);

        const std::string type = contentTypeOf(file_);
        chooser_ = gtk_app_chooser_widget_new(type.c_str());
        auto* apps = GTK_APP_CHOOSER_WIDGET(chooser_);
        gtk_app_chooser_widget_set_show_default(apps, TRUE);
        gtk_app_chooser_widget_set_show_recommended(apps, TRUE);
        gtk_app_chooser_widget_set_show_fallback(apps, TRUE);
        gtk_widget_set_size_request(chooser_, kChooserWidth, kChooserHeight);
        g_signal_connect(chooser_, "application-activated", G_CALLBACK(activated), this);
        gtk_box_append(GTK_BOX(column), chooser_);

        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        gtk_widget_set_halign(row, GTK_ALIGN_END);
        GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
        g_signal_connect(cancel, "clicked", G_CALLBACK(cancelClicked), this);
        gtk_box_append(GTK_BOX(row), cancel);
        GtkWidget* share = gtk_button_new_with_mnemonic("_Share");
        gtk_widget_add_css_class(share, "suggested-action");
        g_signal_connect(share, "clicked", G_CALLBACK(shareClicked), this);
        gtk_box_append(GTK_BOX(row), share);
        gtk_box_append(GTK_BOX(column), row);
        return column;
    }

    // Nothing happens with no app chosen, or after an answer.
    void launch(GAppInfo* app) {
        if (!app || answered_) return;
        g_autoptr(GFile) file = g_file_new_for_path(file_.c_str());
        // A one-element list on the stack is enough for the call.
        GList files{file, nullptr, nullptr};
        g_autoptr(GdkAppLaunchContext) context =
            gdk_display_get_app_launch_context(gtk_widget_get_display(popover_));
        g_autoptr(GError) error = nullptr;
        if (g_app_info_launch(app, &files, G_APP_LAUNCH_CONTEXT(context), &error)) {
            answer(Result<bool>::success(true));
        } else {
            answer(Result<bool>::failure(error ? error->message : "The application did not start"));
        }
    }

    static void activated(GtkAppChooserWidget*, GAppInfo* app, gpointer self) {
        guardGlibCallback("share sheet choice", [&] { static_cast<Sharing*>(self)->launch(app); });
    }
    static void shareClicked(GtkButton*, gpointer data) {
        auto* self = static_cast<Sharing*>(data);
        guardGlibCallback("share sheet choice", [&] {
            // Share takes the chooser's selected app; with none selected, launch does nothing.
            g_autoptr(GAppInfo) app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(self->chooser_));
            self->launch(app);
        });
    }
    static void cancelClicked(GtkButton*, gpointer self) {
        static_cast<Sharing*>(self)->answer(Result<bool>::success(false));
    }
    static void closed(GtkPopover*, gpointer self) {
        static_cast<Sharing*>(self)->answer(Result<bool>::success(false));
    }
    static void ownerDestroyed(GtkWidget*, gpointer data) {
        auto* self = static_cast<Sharing*>(data);
        // The popover leaves the page's view now: the view may go before the main queue runs.
        if (gtk_widget_get_parent(self->popover_)) {
            g_signal_handlers_disconnect_by_data(self->popover_, self);
            gtk_widget_unparent(self->popover_);
        }
        self->answer(Result<bool>::success(false));
    }

    MainQueue& queue_;
    ShareSheet::Done done_;
    fs::path file_;
    GtkWindow* owner_;
    gulong ownerGone_ = 0;
    GtkWidget* popover_ = nullptr;
    // A reference of its own keeps popover_ valid after it is unparented, until this Sharing is
    // freed.
    GObjectPtr<GtkWidget> held_;
    GtkWidget* chooser_ = nullptr;
    bool answered_ = false;
};

}  // namespace

void GtkShareSheet::share(Window& parent, const fs::path& file, ShareAnchor anchor, Done done) {
    VX_MAIN_THREAD_ONLY(queue_);
    auto* desktopWindow = dynamic_cast<GtkDesktopWindow*>(&parent);
    GtkWindow* owner = desktopWindow ? desktopWindow->gtkWindow() : nullptr;
    GtkWidget* content = owner ? gtk_window_get_child(owner) : nullptr;
    // With no GTK window or no content to anchor to, the answer is false at once and no sheet is
    // shown.
    if (!content) {
        guardGlibCallback("share sheet answer", [&] {
            if (done) done(Result<bool>::success(false));
        });
        return;
    }
    (new Sharing(queue_, std::move(done), file, owner))->show(content, anchor);
}

}  // namespace vx
