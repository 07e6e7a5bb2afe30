/*
 * Shows modal GTK dialogs over a GtkDesktopWindow: alerts, confirmations, prompts and a sign-in
 * sheet. Each dialog carries an OpenDialog stored on its widget under kStateKey. The button
 * handlers and the destroy handler all go through answer(), which marks the dialog answered, reads
 * its fields, destroys it when asked and then hands a DialogAnswer to the caller's sink. As
 * destroy also answers, the caller hears back whether a button was pressed or the dialog went away
 * some other way. A parent that is not a live GTK window gets an answer with ok false at once, and
 * no dialog is shown.
 */
#include "platform/gtk/GtkDialogs.h"

#include <gtk/gtk.h>

#include <utility>

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDesktopWindow.h"

namespace vx {

namespace {

// Key of each dialog's OpenDialog on its widget; isPresenting uses it to tell these dialogs from
// other windows.
constexpr const char* kStateKey = "vx-dialog";

// Default-constructed, this is the Cancel answer: ok false, empty text and password, remember
// false.
struct DialogAnswer {
    bool ok = false;
    std::string text;      // a prompt's field, or the sign-in sheet's user name
    std::string password;  // the sign-in sheet's password
    bool remember = false;
};

using AnswerSink = std::function<void(const DialogAnswer&)>;

// Runs the sink inside guardGlibCallback; an empty sink is skipped.
void deliver(AnswerSink sink, const DialogAnswer& answer) {
    guardGlibCallback("dialog answer", [&] {
        if (sink) sink(answer);
    });
}

// One dialog on screen. It is answered once: by a button, or as Cancel when it goes away.
struct OpenDialog {
    // Emptied when the dialog is answered, so it can be called at most once.
    AnswerSink sink;
    // Null when the dialog has no text field; password is null except on the sign-in sheet.
    GtkEditable* field = nullptr;
    GtkEditable* password = nullptr;
    bool answered = false;
};

// Null for any window not built here.
OpenDialog* stateOf(GtkWidget* dialog) {
    return static_cast<OpenDialog*>(g_object_get_data(G_OBJECT(dialog), kStateKey));
}

// The fields are read before any destroy, which would take the entries with it. A Cancel answer
// leaves text and password empty even when the user typed in them.
void answer(GtkWidget* dialog, bool ok, bool destroyDialog, bool remember = false) {
    OpenDialog* state = stateOf(dialog);
    // Later calls, such as the destroy that follows a button's answer, stop here.
    if (!state || state->answered) return;
    state->answered = true;
    DialogAnswer answer{ok, ok && state->field ? gtk_editable_get_text(state->field) : "",
                        ok && state->password ? gtk_editable_get_text(state->password) : "",
                        remember};
    AnswerSink sink = std::exchange(state->sink, nullptr);
    // Gone before the answer runs, which may close the window under it.
    if (destroyDialog) gtk_window_destroy(GTK_WINDOW(dialog));
    deliver(std::move(sink), answer);
}

void okClicked(GtkButton*, gpointer dialog) {
    answer(GTK_WIDGET(dialog), true, true);
}

// Like OK, with remember set; only the sign-in sheet connects this.
void rememberClicked(GtkButton*, gpointer dialog) {
    answer(GTK_WIDGET(dialog), true, true, true);
}

void cancelClicked(GtkButton*, gpointer dialog) {
    answer(GTK_WIDGET(dialog), false, true);
}

// Closed by the window manager, by Escape or with its parent.
void destroyed(GtkWidget* dialog, gpointer) {
    // destroyDialog is false because the dialog is already being destroyed; this answers as Cancel
    // unless a button answered first.
    answer(dialog, false, false);
}

GtkWidget* addButton(GtkWidget* row, const char* label) {
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_box_append(GTK_BOX(row), button);
    return button;
}

void closeOnEscape(GtkWidget* dialog) {
    // Escape fires GTK's built-in window.close action, which ends in destroy and so in a Cancel
    // answer.
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(shortcuts),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                         gtk_named_action_new("window.close")));
    gtk_widget_add_controller(dialog, shortcuts);
}

// Null for a non-GTK parent and for a closed GtkDesktopWindow, whose gtkWindow() is then null.
GtkWindow* ownerOf(const Window& parent) {
    const auto* desktopWindow = dynamic_cast<const GtkDesktopWindow*>(&parent);
    return desktopWindow ? desktopWindow->gtkWindow() : nullptr;
}

// Modal over the owner and destroyed with it, so closing the owner also answers its open dialogs
// as Cancel.
GtkWidget* newDialog(GtkWindow* owner) {
    GtkWidget* dialog = gtk_window_new();
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_transient_for(window, owner);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_title(window, "");
    return dialog;
}

// A vertical column with 12 pixels between rows and 18 pixels of margin all round.
GtkWidget* newColumn() {
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(column, 18);
    gtk_widget_set_margin_bottom(column, 18);
    gtk_widget_set_margin_start(column, 18);
    gtk_widget_set_margin_end(column, 18);
    return column;
}

// Left-aligned, wrapping at about 60 characters.
GtkWidget* addLabel(GtkWidget* column, const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(column), label);
    return label;
}

// Takes the dialog's answer state and shows it.
void present(GtkWidget* dialog, OpenDialog* state, GtkWidget* focus) {
    // From here the widget owns the state and deletes it when its data is freed.
    g_object_set_data_full(G_OBJECT(dialog), kStateKey, state,
                           [](gpointer data) { delete static_cast<OpenDialog*>(data); });
    // Connected after the state is attached, so destroyed() can always find it.
    g_signal_connect(dialog, "destroy", G_CALLBACK(destroyed), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
    // Focus goes to the text field when there is one, otherwise to OK.
    gtk_widget_grab_focus(focus);
}

// A modal window over `parent`: the title (when there is one), the message, an optional text
// field, then "Cancel" (when asked for) and "OK", the default.
void show(Window& parent, const std::string& title, const std::string& message, bool withCancel,
          const std::optional<std::string>& fieldText, AnswerSink sink) {
    GtkWindow* owner = ownerOf(parent);
    // No GTK owner: the sink runs now with ok false, so even an alert's done callback still runs.
    if (!owner) {
        deliver(std::move(sink), DialogAnswer{});
        return;
    }

    GtkWidget* dialog = newDialog(owner);
    GtkWindow* window = GTK_WINDOW(dialog);
    GtkWidget* column = newColumn();
    if (!title.empty()) {
        gtk_window_set_title(window, title.c_str());
        gtk_widget_add_css_class(addLabel(column, title), "title-4");
    }
    addLabel(column, message);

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

    // A prompt's entry becomes the field; the password stays null.
    auto* state = new OpenDialog{std::move(sink), field ? GTK_EDITABLE(field) : nullptr};
    g_signal_connect(ok, "clicked", G_CALLBACK(okClicked), dialog);
    if (cancel) g_signal_connect(cancel, "clicked", G_CALLBACK(cancelClicked), dialog);
    present(dialog, state, field ? field : ok);
}

}  // namespace

std::function<void()> GtkDialogs::signIn(Window& parent, const SignInSheet& sheet,
                                         std::function<void(std::optional<SignInAnswer>)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Maps any non-OK answer to nullopt and an OK one to the user name, password and remember
    // flag.
    AnswerSink sink = [done = std::move(done)](const DialogAnswer& answer) {
        done(answer.ok ? std::optional<SignInAnswer>(
                             SignInAnswer{answer.text, answer.password, answer.remember})
                       : std::nullopt);
    };
    GtkWindow* owner = ownerOf(parent);
    if (!owner) {
        deliver(std::move(sink), DialogAnswer{});
        // Nothing was shown, so the returned closer has nothing to do.
        return [] {};
    }

    GtkWidget* dialog = newDialog(owner);
    GtkWidget* column = newColumn();
    GtkWidget* title = addLabel(column, sheet.title);
    gtk_widget_add_css_class(title, "title-3");
    addLabel(column, sheet.message);

    GtkWidget* user = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(user), "User name");
    gtk_entry_set_input_hints(
        GTK_ENTRY(user), GtkInputHints(GTK_INPUT_HINT_NO_SPELLCHECK | GTK_INPUT_HINT_LOWERCASE));
    gtk_editable_set_text(GTK_EDITABLE(user), sheet.user.c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(user), TRUE);
    gtk_box_append(GTK_BOX(column), user);

    GtkWidget* password = gtk_password_entry_new();
    g_object_set(password, "placeholder-text", "Password", "activates-default", TRUE, nullptr);
    gtk_password_entry_set_show_peek_icon(GTK_PASSWORD_ENTRY(password), TRUE);
    gtk_box_append(GTK_BOX(column), password);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    GtkWidget* cancel = addButton(row, kCancelLabel);
    GtkWidget* remember = addButton(row, kSignInAndRememberLabel);
    GtkWidget* signIn = addButton(row, kSignInLabel);
    gtk_widget_add_css_class(signIn, "suggested-action");
    gtk_box_append(GTK_BOX(column), row);
    gtk_window_set_child(GTK_WINDOW(dialog), column);
    gtk_window_set_default_widget(GTK_WINDOW(dialog), signIn);
    closeOnEscape(dialog);

    auto* state = new OpenDialog{std::move(sink), GTK_EDITABLE(user), GTK_EDITABLE(password)};
    g_signal_connect(cancel, "clicked", G_CALLBACK(cancelClicked), dialog);
    g_signal_connect(remember, "clicked", G_CALLBACK(rememberClicked), dialog);
    g_signal_connect(signIn, "clicked", G_CALLBACK(okClicked), dialog);
    // Focus goes to the password when a user name is already filled in, otherwise to the user name
    // field.
    present(dialog, state, sheet.user.empty() ? user : password);

    // Closing from outside finds the sheet only while it lives.
    auto weak = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    });
    // The weak reference turns null once the dialog is finalized; the shared_ptr lets every copy
    // of the closer share it and clears it after the last copy.
    g_weak_ref_init(weak.get(), dialog);
    return [weak] {
        // g_weak_ref_get returns a strong reference, held while answer destroys the sheet as
        // Cancel and dropped just after.
        if (auto* open = static_cast<GtkWidget*>(g_weak_ref_get(weak.get()))) {
            answer(open, false, true);
            g_object_unref(open);
        }
    };
}

bool GtkDialogs::isPresenting(const Window& parent) const {
    VX_MAIN_THREAD_ONLY(queue_);
    GtkWindow* owner = ownerOf(parent);
    if (!owner) return false;
    // Finds a visible window transient for the parent that carries an unanswered OpenDialog; other
    // windows over the parent do not count.
    GListModel* toplevels = gtk_window_get_toplevels();  // not ours to free
    const guint count = g_list_model_get_n_items(toplevels);
    for (guint i = 0; i < count; ++i) {
        // g_list_model_get_item returns a new reference, which g_autoptr drops at the end of each
        // pass.
        g_autoptr(GtkWindow) window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        if (gtk_window_get_transient_for(window) == owner &&
            gtk_widget_get_visible(GTK_WIDGET(window)) && stateOf(GTK_WIDGET(window)) &&
            !stateOf(GTK_WIDGET(window))->answered) {
            return true;
        }
    }
    return false;
}

void GtkDialogs::alert(Window& parent, const std::string& title, const std::string& message,
                       std::function<void()> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    // The answer is ignored: done runs alike for OK, Escape or any other close.
    show(parent, title, message, false, std::nullopt,
         [done = std::move(done)](const DialogAnswer&) { done(); });
}

void GtkDialogs::confirm(Window& parent, const std::string& title, const std::string& message,
                         std::function<void(bool)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    // done gets true only for OK; Cancel, Escape and closing all give false.
    show(parent, title, message, true, std::nullopt,
         [done = std::move(done)](const DialogAnswer& answer) { done(answer.ok); });
}

void GtkDialogs::prompt(Window& parent, const std::string& title, const std::string& message,
                        const std::string& defaultText,
                        std::function<void(std::optional<std::string>)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    // The field starts with defaultText; only OK returns its text, even an empty one.
    show(parent, title, message, true, defaultText,
         [done = std::move(done)](const DialogAnswer& answer) {
             done(answer.ok ? std::optional<std::string>(answer.text) : std::nullopt);
         });
}

}  // namespace vx
