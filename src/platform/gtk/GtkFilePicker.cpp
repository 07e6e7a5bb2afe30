#include "platform/gtk/GtkFilePicker.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "core/ThreadCheck.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDesktopWindow.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

using Chosen = std::function<void(std::vector<fs::path>)>;

void deliver(Chosen done, std::vector<fs::path> paths) {
    guardGlibCallback("file chooser answer", [&] {
        if (done) done(std::move(paths));
    });
}

// GTK's own chooser (shown where the desktop has no chooser portal) looks its folder up in the
// background as it shows, and destroyed before the answer comes it puts up an alert, "The folder
// contents could not be displayed", for the user to dismiss. A chooser that goes is hidden at once
// and destroyed once its folder is known; one that never tells its folder (a portal's) goes after
// the limit.
class Retiring {
public:
    static void retire(GObjectPtr<GtkFileChooserNative> chooser) {
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser.get()));
        auto retiring = std::unique_ptr<Retiring>(new Retiring(std::move(chooser)));
        if (retiring->settled()) return;
        g_timeout_add(kCheckMilliseconds, check, retiring.release());
    }

private:
    static constexpr guint kCheckMilliseconds = 50;
    static constexpr guint kLimitMilliseconds = 10000;

    explicit Retiring(GObjectPtr<GtkFileChooserNative> chooser) : chooser_(std::move(chooser)) {}

    // Destroys the chooser once it may go; whether it went.
    bool settled() {
        g_autoptr(GFile) folder =
            gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser_.get()));
        if (!folder && waited_ < kLimitMilliseconds) return false;
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
        return true;
    }

    static gboolean check(gpointer data) {
        auto* retiring = static_cast<Retiring*>(data);
        const bool settled = guardGlibCallback("file chooser retiring", true, [retiring] {
            retiring->waited_ += kCheckMilliseconds;
            return retiring->settled();
        });
        if (!settled) return G_SOURCE_CONTINUE;
        delete retiring;
        return G_SOURCE_REMOVE;
    }

    GObjectPtr<GtkFileChooserNative> chooser_;
    guint waited_ = 0;
};

// One chooser on screen, answered once: by the user, or with nothing when its window goes;
// or taken away unanswered.
struct Choosing {
    Chosen done;
    GObjectPtr<GtkFileChooserNative> chooser;
    GtkWindow* owner = nullptr;
    gulong ownerGone = 0;
    // Lives as long as this: a dismissal that comes after the answer finds it gone.
    std::shared_ptr<int> alive = std::make_shared<int>();

    // Ends the chooser and frees this.
    void finish(std::vector<fs::path> paths) {
        Chosen answer = end();
        deliver(std::move(answer), std::move(paths));
    }
    void dismiss() { end(); }

private:
    Chosen end() {
        std::unique_ptr<Choosing> self(this);
        g_signal_handler_disconnect(owner, ownerGone);
        g_signal_handlers_disconnect_by_data(chooser.get(), this);
        Retiring::retire(std::move(chooser));
        return std::move(done);
    }
};

std::vector<fs::path> localPaths(GtkFileChooser* chooser) {
    std::vector<fs::path> paths;
    g_autoptr(GListModel) files = gtk_file_chooser_get_files(chooser);
    const guint count = files ? g_list_model_get_n_items(files) : 0;
    for (guint i = 0; i < count; ++i) {
        g_autoptr(GFile) file = G_FILE(g_list_model_get_item(files, i));
        g_autofree char* path = g_file_get_path(file);
        if (path) paths.emplace_back(path);
    }
    return paths;
}

void responded(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* choosing = static_cast<Choosing*>(data);
    choosing->finish(response == GTK_RESPONSE_ACCEPT ? localPaths(GTK_FILE_CHOOSER(dialog))
                                                     : std::vector<fs::path>{});
}

void ownerDestroyed(GtkWidget*, gpointer data) {
    static_cast<Choosing*>(data)->finish({});
}

void addFilter(GtkFileChooser* chooser, const FileFilter& filter, bool shownFirst) {
    g_autoptr(GtkFileFilter) choice = gtk_file_filter_new();
    gtk_file_filter_set_name(choice, filter.name.c_str());
    // Suffixes match without regard to case.
    for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_suffix(choice, extension.c_str());
    }
    gtk_file_chooser_add_filter(chooser, choice);
    if (shownFirst) gtk_file_chooser_set_filter(chooser, choice);
}

// Shows `chooser` over `owner` until it answers `done` or is dismissed; what dismisses it.
FilePicker::Dismiss showChooser(GObjectPtr<GtkFileChooserNative> chooser, GtkWindow* owner,
                                Chosen done) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
    auto* choosing = new Choosing{std::move(done), chooser, owner};
    choosing->ownerGone = g_signal_connect(owner, "destroy", G_CALLBACK(ownerDestroyed), choosing);
    g_signal_connect(chooser.get(), "response", G_CALLBACK(responded), choosing);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.get()));
    return [choosing, alive = std::weak_ptr<int>(choosing->alive)] {
        if (!alive.expired()) choosing->dismiss();
    };
}

GtkWindow* ownerOf(Window& parent) {
    auto* desktopWindow = dynamic_cast<GtkDesktopWindow*>(&parent);
    return desktopWindow ? desktopWindow->gtkWindow() : nullptr;
}

}  // namespace

void GtkFilePicker::chooseFilesToOpen(Window& parent, const std::string& title,
                                      std::vector<FileFilter> filters, Chosen done) {
    VX_MAIN_THREAD_ONLY(queue_);
    GtkWindow* owner = ownerOf(parent);
    if (!owner) {
        deliver(std::move(done), {});
        return;
    }

    auto chooser = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
        title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
    auto* fileChooser = GTK_FILE_CHOOSER(chooser.get());
    gtk_file_chooser_set_select_multiple(fileChooser, TRUE);
    for (std::size_t i = 0; i < filters.size(); ++i) addFilter(fileChooser, filters[i], i == 0);
    showChooser(std::move(chooser), owner, std::move(done));
}

FilePicker::Dismiss GtkFilePicker::chooseSaveLocation(
    Window& parent, const std::string& title, const std::string& suggestedName,
    std::function<void(std::optional<fs::path>)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    Chosen answer = [done = std::move(done)](std::vector<fs::path> paths) {
        if (done) done(paths.empty() ? std::nullopt : std::optional<fs::path>(paths.front()));
    };
    GtkWindow* owner = ownerOf(parent);
    if (!owner) {
        deliver(std::move(answer), {});
        return [] {};
    }

    // GTK asks the user before a file that exists is replaced.
    auto chooser = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
        title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser.get()), suggestedName.c_str());
    return showChooser(std::move(chooser), owner, std::move(answer));
}

}  // namespace vx
