#include "platform/gtk/GtkPlatform.h"

#include <gtk/gtk.h>

#include <cmath>

#include "core/ThreadCheck.h"
#include "core/Url.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkBrowserView.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkDownload.h"
#include "platform/gtk/GtkPassThroughView.h"
#include "platform/gtk/GtkWebView.h"
#include "platform/gtk/GtkWindowGeometry.h"

namespace vx {

struct GtkPlatform::Signals {
    // The application is held until the work posted by a start has run, so that a window the
    // start asks for on the main queue comes before the check for open windows.
    static void holdUntilPostedWorkRan(GtkPlatform& platform, GApplication* application) {
        g_application_hold(application);
        platform.mainQueue_.post([owner = GObjectPtr<GApplication>::retain(application)] {
            g_application_release(owner.get());
        });
    }

    static void start(GtkPlatform& platform) {
        guardGlibCallback("start", [&] {
            if (platform.activate_) platform.activate_();
        });
    }

    static void activated(GApplication* application, gpointer self) {
        auto& platform = *static_cast<GtkPlatform*>(self);
        holdUntilPostedWorkRan(platform, application);
        start(platform);
    }

    static void opened(GApplication* application, GFile** files, int count, const char*,
                       gpointer self) {
        auto& platform = *static_cast<GtkPlatform*>(self);
        holdUntilPostedWorkRan(platform, application);
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            g_autofree char* path = g_file_get_path(files[i]);
            if (path) paths.emplace_back(path);
        }
        if (paths.empty() || !platform.open_) return start(platform);
        guardGlibCallback("opening files", [&] { platform.open_(std::move(paths)); });
    }
};

GtkPlatform::GtkPlatform() : GtkPlatform(kApplicationId, true) {}

GtkPlatform::GtkPlatform(std::string applicationId, bool unique)
    : applicationId_(std::move(applicationId)), unique_(unique) {}

GtkPlatform::~GtkPlatform() {
    // Workers that still wait on the main thread are let go before the pool joins them.
    mainQueue_.shutDown();
}

std::unique_ptr<WebView> GtkPlatform::makeWebView(WebViewConfiguration configuration) {
    return std::make_unique<GtkWebView>(std::move(configuration), mainQueue_, pool_);
}

std::unique_ptr<BrowserView> GtkPlatform::makeBrowserView(BrowserViewConfiguration configuration,
                                                          BrowserViewDelegate& delegate) {
    return std::make_unique<GtkBrowserView>(std::move(configuration), delegate);
}

std::unique_ptr<PassThroughView> GtkPlatform::makePassThroughView() {
    return std::make_unique<GtkPassThroughView>();
}

std::unique_ptr<Window> GtkPlatform::makeWindow() {
    return std::make_unique<GtkDesktopWindow>(application_.get(), mainQueue_);
}

std::vector<Rect> GtkPlatform::monitors() {
    VX_MAIN_THREAD_ONLY(mainQueue_);
    return monitorBoundsOf(gdk_display_get_default());
}

void GtkPlatform::routeUntrackedDownloads(std::function<void(std::shared_ptr<Download>)> handler) {
    GtkDownload::routeUntracked(std::move(handler));
}

void GtkPlatform::openURI(const std::string& uri) {
    const auto url = Url::parse(uri);
    if (!url) return;
    const std::string& scheme = url->scheme;
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") return;
    // Started without waiting: the main loop keeps serving every window while the desktop finds
    // and starts the application. One without a handler for the scheme simply opens nothing.
    appLauncher_.launch(uri, [](bool) {});
}

int GtkPlatform::run(int argc, char** argv, std::function<void()> activate, OpenFiles open) {
    activate_ = std::move(activate);
    open_ = std::move(open);
    auto flags = G_APPLICATION_HANDLES_OPEN;
    if (!unique_) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
    application_ =
        GObjectPtr<GtkApplication>::adopt(gtk_application_new(applicationId_.c_str(), flags));
    g_signal_connect(application_.get(), "activate", G_CALLBACK(Signals::activated), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(Signals::opened), this);
    int status = g_application_run(G_APPLICATION(application_.get()), argc, argv);
    // The main loop is over: nothing posted would run any more, so nothing may wait for it.
    mainQueue_.shutDown();
    g_signal_handlers_disconnect_by_data(application_.get(), this);
    return status;
}

void GtkPlatform::quit() {
    if (application_) g_application_quit(G_APPLICATION(application_.get()));
}

bool GtkPlatform::startWithoutApplication() {
    return gtk_init_check();
}

bool GtkPlatform::iterateUntil(const std::function<bool()>& done, double timeoutSeconds) {
    bool timedOut = false;
    guint timer = g_timeout_add(
        static_cast<guint>(std::lround(std::max(0.0, timeoutSeconds) * 1000)),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(timer);
    return done();
}

}  // namespace vx
