/*
 * Browser-tab features of GtkWebView: navigation, a snapshot of the page's state, printing,
 * downloading and change notifications. connectPageSignals hooks the engine's property
 * notifications and the back-forward list's changes to PageSignals, which turns each into a
 * PageChange for the one observer that setOnPageChanged stores. Every public method checks for the
 * main thread first.
 */
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/GtkWebView.h"

namespace vx {

struct GtkWebView::PageSignals {
    // Does nothing while no observer is set, so signals that arrive before setOnPageChanged are
    // dropped.
    static void report(gpointer self, PageChange change) {
        auto* view = static_cast<GtkWebView*>(self);
        if (!view->onPageChanged_) return;
        // A copy: the observer may let go of itself.
        auto changed = view->onPageChanged_;
        guardGlibCallback("page change observer", [&] { changed(change); });
    }
    static void title(GObject*, GParamSpec*, gpointer self) { report(self, PageChange::title); }
    static void uri(GObject*, GParamSpec*, gpointer self) { report(self, PageChange::url); }
    static void progress(GObject*, GParamSpec*, gpointer self) {
        report(self, PageChange::progress);
    }
    static void loading(GObject*, GParamSpec*, gpointer self) { report(self, PageChange::loading); }
    // The list's changed signal also passes the added item and the removed items; neither is
    // needed, since any change is reported as history.
    static void history(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                        gpointer self) {
        report(self, PageChange::history);
    }
};

// Each handler gets `this` as its user data and casts it back in report. The back-forward list is
// a separate object and is connected on its own.
void GtkWebView::connectPageSignals() {
    WebKitWebView* view = view_.get();
    g_signal_connect(view, "notify::title", G_CALLBACK(PageSignals::title), this);
    g_signal_connect(view, "notify::uri", G_CALLBACK(PageSignals::uri), this);
    g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(PageSignals::progress),
                     this);
    g_signal_connect(view, "notify::is-loading", G_CALLBACK(PageSignals::loading), this);
    g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                     G_CALLBACK(PageSignals::history), this);
}

void GtkWebView::loadHtml(const std::string& html) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Drops a timer armed by an earlier load(); this load arms none of its own.
    cancelLoadTimer();
    webkit_web_view_load_html(view_.get(), html.c_str(), nullptr);
}

void GtkWebView::goBack() {
    VX_MAIN_THREAD_ONLY(queue_);
    webkit_web_view_go_back(view_.get());
}

void GtkWebView::goForward() {
    VX_MAIN_THREAD_ONLY(queue_);
    webkit_web_view_go_forward(view_.get());
}

void GtkWebView::stopLoading() {
    VX_MAIN_THREAD_ONLY(queue_);
    webkit_web_view_stop_loading(view_.get());
}

PageState GtkWebView::pageState() const {
    VX_MAIN_THREAD_ONLY(queue_);
    WebKitWebView* view = view_.get();
    // The engine gives no title until the page has one; that reads as an empty string.
    const char* title = webkit_web_view_get_title(view);
    return PageState{title ? title : "",
                     url(),
                     webkit_web_view_get_estimated_load_progress(view),
                     static_cast<bool>(webkit_web_view_is_loading(view)),
                     static_cast<bool>(webkit_web_view_can_go_back(view)),
                     static_cast<bool>(webkit_web_view_can_go_forward(view))};
}

void GtkWebView::setOnPageChanged(std::function<void(PageChange change)> changed) {
    VX_MAIN_THREAD_ONLY(queue_);
    onPageChanged_ = std::move(changed);
}

void GtkWebView::print(const std::string& jobName) {
    VX_MAIN_THREAD_ONLY(queue_);
    // The print dialog needs a parent window, so a view not yet placed in one prints nothing.
    auto* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view_.get())));
    if (!window) return;
    g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(view_.get());
    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
    // The job name becomes the base name of the suggested output file.
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, jobName.c_str());
    webkit_print_operation_set_print_settings(operation, settings);
    // The dialog is modal to the window and runs the print itself once the user confirms.
    webkit_print_operation_run_dialog(operation, window);
}

void GtkWebView::download(const std::string& url) {
    VX_MAIN_THREAD_ONLY(queue_);
    // The session's "download-started" hands it to the delegate, like the page's own downloads.
    g_autoptr(WebKitDownload) started = webkit_web_view_download_uri(view_.get(), url.c_str());
}

}  // namespace vx
