/*
 * Builds the player's dialogs and its window menu with GTK, and answers WebKit's sign-in,
 * file-chooser and media-permission requests from them. Each request gets an extra reference when
 * its dialog opens, and that reference is dropped once the dialog's answer has gone to the engine.
 * The sign-in and permission dialogs go through showSheet. Its Sheet lives as data on the dialog's
 * window and gives one answer whether a button is pressed, the window is closed or the window is
 * destroyed. The file chooser uses the desktop's native dialog and answers in chooserAnswered. The
 * menu model and the accelerator table name the same "win." actions.
 */
#include "platform/gtk/GtkPlayerSheets.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

// One action and its keys in the form gtk_application_set_accels_for_action takes, a
// null-terminated list. Rows list at most two keys and the slots they leave out are zero-filled,
// so the list always ends in a null: "win.zoom-in" holds its two keys and then the null in the
// third slot.
struct AccelRow {
    const char* action;
    const char* keys[3];
};

constexpr AccelRow kAccelerators[] = {
    {"win.hide", {"<Control>w", nullptr}},
    {"win.fullscreen", {"F11", nullptr}},
    {"win.undo", {"<Control>z", nullptr}},
    {"win.redo", {"<Control><Shift>z", nullptr}},
    {"win.cut", {"<Control>x", nullptr}},
    {"win.copy", {"<Control>c", nullptr}},
    {"win.paste", {"<Control>v", nullptr}},
    {"win.select-all", {"<Control>a", nullptr}},
    {"win.zoom-in", {"<Control>plus", "<Control>equal", nullptr}},
    {"win.zoom-out", {"<Control>minus", nullptr}},
    {"win.zoom-reset", {"<Control>0", nullptr}},
};

// A small modal dialog over `parent` with `content` and two buttons; `done` gets whether the
// first was pressed, once, also when the dialog goes another way.
struct Sheet {
    GtkWidget* window = nullptr;
    std::function<void(bool)> done;
    // Set on the first answer, so done runs at most once across the two buttons, the close request
    // and the window's destruction.
    bool answered = false;

    // Runs done before destroying the window, so done can still read the dialog's widgets. After
    // gtk_window_destroy nothing here touches the sheet, because sheetGone may already have
    // deleted it.
    void answer(bool first) {
        if (answered) return;
        answered = true;
        guardGlibCallback("player sheet", [&] { done(first); });
        gtk_window_destroy(GTK_WINDOW(window));
    }
};

void sheetFirst(GtkButton*, gpointer data) {
    static_cast<Sheet*>(data)->answer(true);
}

void sheetSecond(GtkButton*, gpointer data) {
    static_cast<Sheet*>(data)->answer(false);
}

// Returning TRUE stops GTK's own close; answer reports false and then destroys the window itself.
gboolean sheetClosed(GtkWindow*, gpointer data) {
    static_cast<Sheet*>(data)->answer(false);
    return TRUE;
}

// Destroy notify of the window's "vx-sheet" data, the sheet's only owner. A window destroyed
// without a button answers false here; if answer has already run, this only frees the sheet.
void sheetGone(gpointer data) {
    auto* sheet = static_cast<Sheet*>(data);
    sheet->answer(false);
    delete sheet;
}

// Shows the dialog: a bold message, an informative line, `extra` below them, and the buttons.
Sheet* showSheet(GtkWindow* parent, const std::string& message, const std::string& info,
                 GtkWidget* extra, const char* first, const char* second,
                 std::function<void(bool)> done) {
    // The sheet is made on the heap and handed to the window below; the pointer returned to the
    // caller does not own it.
    auto* sheet = new Sheet{gtk_window_new(), std::move(done)};
    GtkWindow* window = GTK_WINDOW(sheet->window);
    gtk_window_set_modal(window, TRUE);
    if (parent) gtk_window_set_transient_for(window, parent);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_title(window, message.c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_margin_top(box, 16);
    gtk_widget_set_margin_bottom(box, 16);
    gtk_widget_set_margin_start(box, 16);
    gtk_widget_set_margin_end(box, 16);
    GtkWidget* title = gtk_label_new(message.c_str());
    gtk_widget_add_css_class(title, "title-4");
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_box_append(GTK_BOX(box), title);
    GtkWidget* text = gtk_label_new(info.c_str());
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_label_set_wrap(GTK_LABEL(text), TRUE);
    gtk_box_append(GTK_BOX(box), text);
    if (extra) gtk_box_append(GTK_BOX(box), extra);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    // The second button goes in first, so the first, suggested button sits at the right end. As
    // the default widget, it is what Enter presses in entries set to activate the default.
    GtkWidget* secondButton = gtk_button_new_with_label(second);
    GtkWidget* firstButton = gtk_button_new_with_label(first);
    gtk_widget_add_css_class(firstButton, "suggested-action");
    gtk_box_append(GTK_BOX(buttons), secondButton);
    gtk_box_append(GTK_BOX(buttons), firstButton);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(window, box);
    gtk_window_set_default_widget(window, firstButton);
    g_signal_connect(firstButton, "clicked", G_CALLBACK(sheetFirst), sheet);
    g_signal_connect(secondButton, "clicked", G_CALLBACK(sheetSecond), sheet);
    g_signal_connect(window, "close-request", G_CALLBACK(sheetClosed), sheet);
    // From here the window owns the sheet, and sheetGone frees it when the data goes away with the
    // window.
    g_object_set_data_full(G_OBJECT(window), "vx-sheet", sheet, sheetGone);
    gtk_window_present(window);
    return sheet;
}

// Response of the native chooser opened by showFileChooser; it releases both the request reference
// taken there and the dialog itself. Chosen files without a local path are dropped. If none
// remain, the request is cancelled, as it is for any response other than accept.
void chooserAnswered(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* request = static_cast<WebKitFileChooserRequest*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        std::vector<std::string> paths;
        for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
            auto file = GObjectPtr<GFile>::adopt(G_FILE(g_list_model_get_item(files, i)));
            g_autofree char* path = g_file_get_path(file.get());
            if (path) paths.emplace_back(path);
        }
        g_object_unref(files);
        // names points into paths and ends with the null that the engine's list needs, so paths
        // must outlive the select call.
        std::vector<const char*> names;
        for (const auto& path : paths) names.push_back(path.c_str());
        names.push_back(nullptr);
        if (paths.empty()) {
            webkit_file_chooser_request_cancel(request);
        } else {
            webkit_file_chooser_request_select_files(request, names.data());
        }
    } else {
        webkit_file_chooser_request_cancel(request);
    }
    g_object_unref(request);
    g_object_unref(dialog);
}

}  // namespace

GMenuModel* playerMenuModel() {
    // Built once on first use and never freed; every window's menu button shares it. The unlabeled
    // first section holds Hide and Full Screen.
    static GMenu* menu = [] {
        GMenu* made = g_menu_new();
        GMenu* window = g_menu_new();
        g_menu_append(window, "Hide", "win.hide");
        g_menu_append(window, "Full Screen", "win.fullscreen");
        g_menu_append_section(made, nullptr, G_MENU_MODEL(window));
        GMenu* edit = g_menu_new();
        g_menu_append(edit, "Undo", "win.undo");
        g_menu_append(edit, "Redo", "win.redo");
        g_menu_append(edit, "Cut", "win.cut");
        g_menu_append(edit, "Copy", "win.copy");
        g_menu_append(edit, "Paste", "win.paste");
        g_menu_append(edit, "Select All", "win.select-all");
        g_menu_append_section(made, "Edit", G_MENU_MODEL(edit));
        GMenu* view = g_menu_new();
        g_menu_append(view, "Bigger", "win.zoom-in");
        g_menu_append(view, "Smaller", "win.zoom-out");
        g_menu_append(view, "Actual Size", "win.zoom-reset");
        g_menu_append_section(made, "View", G_MENU_MODEL(view));
        // After appending, made holds the sections, so these references can be dropped.
        g_object_unref(window);
        g_object_unref(edit);
        g_object_unref(view);
        return made;
    }();
    return G_MENU_MODEL(menu);
}

void installPlayerAccelerators(GtkApplication* application) {
    for (const auto& row : kAccelerators) {
        gtk_application_set_accels_for_action(application, row.action, row.keys);
    }
}

void showSignInSheet(GtkWindow* parent, WebKitAuthenticationRequest* request) {
    // The reference taken here is dropped in the sheet's done callback. Sheet::answer runs that
    // callback at most once, and also when the window is destroyed unanswered.
    g_object_ref(request);
    const bool retry = webkit_authentication_request_is_retry(request);
    const std::string host = webkit_authentication_request_get_host(request);
    GtkWidget* fields = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_widget_set_size_request(fields, 260, 84);
    GtkWidget* user = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(user), "User name");
    GtkWidget* password = gtk_password_entry_new();
    g_object_set(password, "placeholder-text", "Password", nullptr);
    gtk_password_entry_set_show_peek_icon(GTK_PASSWORD_ENTRY(password), TRUE);
    GtkWidget* remember = gtk_check_button_new_with_label("Remember this password");
    gtk_box_append(GTK_BOX(fields), user);
    gtk_box_append(GTK_BOX(fields), password);
    gtk_box_append(GTK_BOX(fields), remember);
    // Enter in either field presses the default widget, the Sign In button.
    gtk_entry_set_activates_default(GTK_ENTRY(user), TRUE);
    g_object_set(password, "activates-default", TRUE, nullptr);
    Sheet* sheet = showSheet(
        parent, "Sign in to " + host,
        retry ? "That user name or password didn't work. Try again."
              : "Your login information will be sent securely.",
        fields, "Sign In", "Cancel", [request, user, password, remember](bool signIn) {
            if (!signIn) {
                webkit_authentication_request_cancel(request);
            } else {
                // The fields are read here, before answer destroys the window that holds them.
                const char* name = gtk_editable_get_text(GTK_EDITABLE(user));
                const char* secret = gtk_editable_get_text(GTK_EDITABLE(password));
                // A remembered password goes to the desktop's secret store through the engine.
                const auto persistence = gtk_check_button_get_active(GTK_CHECK_BUTTON(remember))
                                             ? WEBKIT_CREDENTIAL_PERSISTENCE_PERMANENT
                                             : WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION;
                WebKitCredential* credential = webkit_credential_new(name, secret, persistence);
                webkit_authentication_request_authenticate(request, credential);
                webkit_credential_free(credential);
            }
            g_object_unref(request);
        });
    gtk_widget_grab_focus(user);
    (void)sheet;
}

void showFileChooser(GtkWindow* parent, WebKitFileChooserRequest* request) {
    // The dialog's reference from gtk_file_chooser_native_new and this extra request reference are
    // both released in chooserAnswered.
    g_object_ref(request);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog),
                                         webkit_file_chooser_request_get_select_multiple(request));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(chooserAnswered), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void showMediaPermission(GtkWindow* parent, WebKitPermissionRequest* request) {
    g_object_ref(request);
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool camera = webkit_user_media_permission_is_for_video_device(media);
    const bool microphone = webkit_user_media_permission_is_for_audio_device(media);
    // A request for neither device still reads as "microphone"; a request for video only reads as
    // "camera".
    const std::string what = camera && microphone ? "camera and microphone"
                             : camera             ? "camera"
                                                  : "microphone";
    showSheet(parent, "Allow this site to use your " + what + "?",
              "The site can see or hear what your " + what + " picks up while it is open.", nullptr,
              "Allow", "Don't Allow", [request](bool allow) {
                  if (allow) {
                      webkit_permission_request_allow(request);
                  } else {
                      webkit_permission_request_deny(request);
                  }
                  g_object_unref(request);
              });
}

}  // namespace vx
