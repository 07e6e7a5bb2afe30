#include "platform/gtk/GtkDialogs.h"

#include <gtk/gtk.h>

#include <utility>

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDesktopWindow.h"

namespace vx {

namespace {

constexpr const char* kStateKey = "vx-dialog";

struct DialogAnswer {
    bool ok = false;
    std::string text;  // a prompt's field
};

using AnswerSink = std::function<void(const DialogAnswer&)>;

void deliver(AnswerSink sink, const DialogAnswer& answer) {
    guardGlibCallback("dialog answer", [&] {
        if (sink) sink(answer);
    });
}

// One dialog on screen. It is answered once: by a button, or as Cancel when it goes away.
struct OpenDialog {
    AnswerSink sink;
    GtkEditable* field = nullptr;
    bool answered = false;
};

OpenDialog* stateOf(GtkWidget* dialog) {
    return static_cast<OpenDialog*>(g_object_get_data(G_OBJECT(dialog), kStateKey));
}

void answer(GtkWidget* dialog, bool ok, bool destroyDialog) {
    OpenDialog* state = stateOf(dialog);
    if (!state || state->answered) return;
    state->answered = true;
    DialogAnswer answer{ok, ok && state->field ? gtk_editable_get_text(state->field) : ""};
    AnswerSink sink = std::exchange(state->sink, nullptr);
    // Gone before the answer runs, which may close the window under it.
    if (destroyDialog) gtk_window_destroy(GTK_WINDOW(dialog));
    deliver(std::move(sink), answer);
}

void okClicked(GtkButton*, gpointer dialog) {
    answer(GTK_WIDGET(dialog), true, true);
}

void cancelClicked(GtkButton*, gpointer dialog) {
    answer(GTK_WIDGET(dialog), false, true);
}

// Closed by the window manager, by Escape or with its parent.
void destroyed(GtkWidget* dialog, gpointer) {
    answer(dialog, false, false);
}

GtkWidget* addButton(GtkWidget* row, const char* label) {
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_box_append(GTK_BOX(row), button);
    return button;
}

void closeOnEscape(GtkWidget* dialog) {
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(shortcuts),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                         gtk_named_action_new("window.close")));
    gtk_widget_add_controller(dialog, shortcuts);
}

// A modal window with no title over `parent`: the message, an optional text field, then
// "Cancel" (when asked for) and "OK", the default.
void show(Window& parent, const std::string& message, bool withCancel,
          const std::optional<std::string>& fieldText, AnswerSink sink) {
    auto* desktopWindow = dynamic_cast<GtkDesktopWindow*>(&parent);
    GtkWindow* owner = desktopWindow ? desktopWindow->gtkWindow() : nullptr;
    if (!owner) {
        deliver(std::move(sink), DialogAnswer{});
        return;
    }

    GtkWidget* dialog = gtk_window_new();
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_transient_for(window, owner);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_title(window, "");

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(column, 18);
    gtk_widget_set_margin_bottom(column, 18);
    gtk_widget_set_margin_start(column, 18);
    gtk_widget_set_margin_end(column, 18);

    GtkWidget* label = gtk_label_new(message.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(column), label);

    GtkWidget* field = nullptr;
    if (fieldText) {
        field = gtk_entry_new();
        gtk_editable_set_text(GTK_EDITABLE(field), fieldText->c_str());
        gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
        gtk_box_append(GTK_BOX(column), field);
    }

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    GtkWidget* cancel = withCancel ? addButton(row, Dialogs::kCancelLabel) : nullptr;
    GtkWidget* ok = addButton(row, Dialogs::kOkLabel);
    gtk_widget_add_css_class(ok, "suggested-action");
    gtk_box_append(GTK_BOX(column), row);
    gtk_window_set_child(window, column);
    gtk_window_set_default_widget(window, ok);
    closeOnEscape(dialog);

    auto* state = new OpenDialog{std::move(sink), field ? GTK_EDITABLE(field) : nullptr};
    g_object_set_data_full(G_OBJECT(dialog), kStateKey, state,
                           [](gpointer data) { delete static_cast<OpenDialog*>(data); });
    g_signal_connect(ok, "clicked", G_CALLBACK(okClicked), dialog);
    if (cancel) g_signal_connect(cancel, "clicked", G_CALLBACK(cancelClicked), dialog);
    g_signal_connect(dialog, "destroy", G_CALLBACK(destroyed), nullptr);

    gtk_window_present(window);
    gtk_widget_grab_focus(field ? field : ok);
}

}  // namespace

void GtkDialogs::alert(Window& parent, const std::string& message, std::function<void()> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    show(parent, message, false, std::nullopt,
         [done = std::move(done)](const DialogAnswer&) { done(); });
}

void GtkDialogs::confirm(Window& parent, const std::string& message,
                         std::function<void(bool)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    show(parent, message, true, std::nullopt,
         [done = std::move(done)](const DialogAnswer& answer) { done(answer.ok); });
}

void GtkDialogs::prompt(Window& parent, const std::string& message, const std::string& defaultText,
                        std::function<void(std::optional<std::string>)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    show(parent, message, true, defaultText, [done = std::move(done)](const DialogAnswer& answer) {
        done(answer.ok ? std::optional<std::string>(answer.text) : std::nullopt);
    });
}

}  // namespace vx
