/*
 * Creates the player windows and routes each download of the shared network session back to the
 * window whose site view started it. Windows register their views through addSiteView and drop
 * every entry of theirs through removeSurface, so the session's download signal only reaches a
 * window still listed in owners_.
 */
#include "platform/gtk/GtkPlayerSurfaces.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDisplayStyle.h"
#include "platform/gtk/GtkPlayerSheets.h"
#include "platform/gtk/GtkPlayerSurface.h"
#include "platform/gtk/GtkWindowGeometry.h"

namespace vx {

namespace {

// The windows' dark blue, with white header-bar symbols.
constexpr const char* kPlayerCss =
    "window.vx-player, window.vx-player headerbar { background: rgb(23, 33, 59); "
    "color: white; }\n"
    "window.vx-player headerbar button { color: white; }\n";

}  // namespace

// GLib calls these with the GtkPlayerSurfaces as user data, and exceptions are kept from crossing
// into GLib.
struct GtkPlayerSurfaces::Signals {
    static void downloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer self) {
        guardGlibCallback("player download", [&] {
            auto& surfaces = *static_cast<GtkPlayerSurfaces*>(self);
            WebKitWebView* view = webkit_download_get_web_view(download);
            // A download from a view no window has registered, or from a window already removed,
            // is dropped without a report.
            const auto owner = surfaces.owners_.find(view);
            if (owner != surfaces.owners_.end()) owner->second->downloadStarted(download);
        });
    }
};

GtkPlayerSurfaces::GtkPlayerSurfaces(GtkPlatform& platform, GtkApplication* application,
                                     std::string userAgent, const std::filesystem::path& dataDir,
                                     const std::filesystem::path& cacheDir)
    : platform_(platform), application_(application), userAgent_(std::move(userAgent)) {
    // Every window's site views are built on this one session, so cookies, storage and logins are
    // shared among them.
    session_ = GObjectPtr<WebKitNetworkSession>::adopt(
        webkit_network_session_new(dataDir.c_str(), cacheDir.c_str()));
    webkit_network_session_set_persistent_credential_storage_enabled(session_.get(), TRUE);
    // Connected with `this` as user data; the destructor disconnects it, because views holding the
    // session can outlive this object.
    g_signal_connect(session_.get(), "download-started", G_CALLBACK(Signals::downloadStarted),
                     this);
    // Without an application there are no accelerators to install.
    if (application_) installPlayerAccelerators(application_);
    // With no default display, neither the style sheet nor the dark-theme preference is applied.
    if (GdkDisplay* display = gdk_display_get_default()) {
        addDisplayStyle(display, "vx-player-style", kPlayerCss);
        g_object_set(gtk_settings_get_for_display(display), "gtk-application-prefer-dark-theme",
                     TRUE, nullptr);
    }
}

GtkPlayerSurfaces::~GtkPlayerSurfaces() {
    g_signal_handlers_disconnect_by_data(session_.get(), this);
}

std::optional<Screen> GtkPlayerSurfaces::mainScreen() const {
    return firstScreenOf(gdk_display_get_default());
}

std::unique_ptr<PlayerSurface> GtkPlayerSurfaces::make(const std::string& title,
                                                       const std::vector<std::string>& siteNames,
                                                       const Rect& frame) {
    return std::make_unique<GtkPlayerSurface>(*this, application_, title, siteNames, frame);
}

void GtkPlayerSurfaces::addSiteView(WebKitWebView* view, GtkPlayerSurface* owner) {
    // One owner per view: registering a view again replaces its owner.
    owners_[view] = owner;
}

void GtkPlayerSurfaces::removeSurface(GtkPlayerSurface* owner) {
    // Removes every view of that window, whatever the count.
    std::erase_if(owners_, [owner](const auto& entry) { return entry.second == owner; });
}

}  // namespace vx
