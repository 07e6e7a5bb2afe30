/*
 * Builds and drives one VX Player window: a header bar with a toggle button per site, three action
 * buttons and a menu, over a stack holding one WebKit view per site index, made on demand by
 * makeSiteView. The Signals struct turns GTK, WebKit and download signals into calls of the
 * events_ callbacks, with the surface as their data, and the destructor disconnects them before
 * the window goes. Frames are kept in y-up coordinates measured from the first screen's bottom
 * edge. On X11, applyFrame and sendAbove place the window and set its keep-above state through
 * Xlib; elsewhere only requestFrame is used. Downloads are numbered per window from nextDownload_.
 */
#include "platform/gtk/GtkPlayerSurface.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <cmath>
#include <map>

#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDownload.h"
#include "platform/gtk/GtkMenuBar.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkPlayerSheets.h"
#include "platform/gtk/GtkPlayerSurfaces.h"
#include "platform/gtk/GtkWindowGeometry.h"
#include "platform/gtk/ScriptMessageRouter.h"
#include "shared/PageFullscreenScript.h"

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>
#endif

namespace vx {

namespace {

// Object data keys: the site index on each switcher button, and this window's number on each
// download.
constexpr const char* kSiteViewKey = "vx-player-site";
constexpr const char* kDownloadKey = "vx-player-download";
// The window menu's actions (see GtkPlayerSheets.h).
constexpr const char* kActionNames[] = {"hide",    "fullscreen", "undo",      "redo",
                                        "cut",     "copy",       "paste",     "select-all",
                                        "zoom-in", "zoom-out",   "zoom-reset"};

// The number this window gave one of its downloads when it started.
std::uint64_t downloadId(WebKitDownload* download) {
    // The number is stored as the pointer value itself, so a download that never passed through
    // downloadStarted reads as 0.
    return static_cast<std::uint64_t>(
        reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(download), kDownloadKey)));
}

// The stack child name of a site view, such as "site-2" for index 2.
std::string stackName(int index) {
    return "site-" + std::to_string(index);
}

#ifdef GDK_WINDOWING_X11

struct X11Window {
    Display* display = nullptr;
    ::Window xid = 0;
};

// Empty before the window has a surface (before realize) or when the surface is not an X11 one;
// callers then take their non-X11 path.
std::optional<X11Window> x11WindowOf(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
    GdkDisplay* display = gdk_surface_get_display(surface);
    return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

#endif

// The desktop's y of the first screen's bottom edge, in top-down pixels: where y-up coordinates
// start.
double firstBottomOf(const Screen& screen) {
    // For a first screen whose frame.y is 0 and whose bounds.maxY() is 1080, this gives 1080.
    return screen.frame.y + screen.bounds.maxY();
}

SiteNavigation ask(const std::function<SiteNavigation(const std::string&)>& decide,
                   const std::string& url) {
    // Without a decide callback, every address is allowed.
    return decide ? decide(url) : SiteNavigation::allow;
}

}  // namespace

struct GtkPlayerSurface::Signals {
    static GtkPlayerSurface& of(gpointer self) { return *static_cast<GtkPlayerSurface*>(self); }

    // Returning TRUE always keeps GTK from closing the window, since hide_on_close is off.
    // closeRequested decides what happens, and the Hide action takes the same path.
    static gboolean closeRequest(GtkWindow*, gpointer self) {
        guardGlibCallback("player window close", [&] {
            if (of(self).events_.closeRequested) of(self).events_.closeRequested();
        });
        return TRUE;  // only ever hidden
    }

    static void activeChanged(GObject*, GParamSpec*, gpointer self) {
        guardGlibCallback("player window activation", [&] {
            auto& surface = of(self);
            if (surface.events_.activeChanged) surface.events_.activeChanged(surface.isActive());
        });
    }

    static void sizeChanged(GObject*, GParamSpec*, gpointer self) {
        guardGlibCallback("player window size", [&] {
            if (of(self).events_.sizeChanged) of(self).events_.sizeChanged();
        });
    }

    // Realize comes before the first map, so the taskbar hints and the first-map position from
    // applyFrame are in place before the window first shows.
    static void realized(GtkWidget*, gpointer self) {
        guardGlibCallback("player window realize", [&] {
            auto& surface = of(self);
#ifdef GDK_WINDOWING_X11
            GdkSurface* gdkSurface = gtk_native_get_surface(GTK_NATIVE(surface.window()));
            if (gdkSurface && GDK_IS_X11_SURFACE(gdkSurface)) {
                // No taskbar or pager entry: VX Player is part of VX Office.
                gdk_x11_surface_set_skip_taskbar_hint(gdkSurface, TRUE);
                gdk_x11_surface_set_skip_pager_hint(gdkSurface, TRUE);
            }
#endif
            surface.applyFrame();
        });
    }

    static void mapped(GtkWidget*, gpointer self) {
        guardGlibCallback("player window map", [&] {
            auto& surface = of(self);
            // The window manager may have placed the window its own way; and a state set before
            // the map may have been replaced by the toolkit's own.
            surface.applyFrame();
            surface.sendAbove();
        });
    }

    static void picked(GtkToggleButton* button, gpointer self) {
        guardGlibCallback("player site switcher", [&] {
            auto& surface = of(self);
            // selecting_ is set while showSiteView turns a button on, so only the user's picks
            // reach sitePicked. The button that turns off in the group also fires toggled, and it
            // is ignored.
            if (surface.selecting_ || !gtk_toggle_button_get_active(button)) return;
            const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kSiteViewKey));
            if (surface.events_.sitePicked) surface.events_.sitePicked(index);
        });
    }

    static void button(GtkButton* button, gpointer self) {
        guardGlibCallback("player window button", [&] {
            auto& events = of(self).events_;
            // The role is the widget name given from the constructor's button rows.
            const std::string role = gtk_widget_get_name(GTK_WIDGET(button));
            if (role == "fill" && events.fillTapped) events.fillTapped();
            if (role == "web-browser" && events.openInWebBrowser) events.openInWebBrowser();
            if (role == "office-browser" && events.openInOfficeBrowser) {
                events.openInOfficeBrowser();
            }
        });
    }

    static void action(GSimpleAction* action, GVariant*, gpointer self) {
        guardGlibCallback("player window action", [&] {
            auto& surface = of(self);
            auto& events = surface.events_;
            const std::string name = g_action_get_name(G_ACTION(action));
            if (name == "hide") {
                if (events.closeRequested) events.closeRequested();
            } else if (name == "fullscreen") {
                if (surface.isFullscreen()) {
                    gtk_window_unfullscreen(surface.window());
                } else {
                    gtk_window_fullscreen(surface.window());
                }
            } else if (name == "zoom-in" || name == "zoom-out" || name == "zoom-reset") {
                // Bigger steps by 1, Smaller by -1, and Actual Size sends 0.
                const int step = name == "zoom-in" ? 1 : name == "zoom-out" ? -1 : 0;
                if (events.zoomStep) events.zoomStep(step);
            } else if (WebKitWebView* view = surface.shownView()) {
                static const std::map<std::string, const char*> kEditing = {
                    {"undo", WEBKIT_EDITING_COMMAND_UNDO},
                    {"redo", WEBKIT_EDITING_COMMAND_REDO},
                    {"cut", WEBKIT_EDITING_COMMAND_CUT},
                    {"copy", WEBKIT_EDITING_COMMAND_COPY},
                    {"paste", WEBKIT_EDITING_COMMAND_PASTE},
                    {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
                };
                const auto command = kEditing.find(name);
                if (command != kEditing.end()) {
                    webkit_web_view_execute_editing_command(view, command->second);
                }
            }
        });
    }

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
        // A throw yields FALSE, which leaves the decision to the engine.
        return guardGlibCallback("player navigation policy", FALSE, [&]() -> gboolean {
            auto& events = of(self).events_;
            SiteNavigation answer = SiteNavigation::allow;
            // A response decision asks decideResponse whether the engine can show the type and
            // what Content-Disposition says, passing an empty string when the header is absent.
            // Any other decision type is read as a navigation decision, and its URL goes to
            // decideNavigation. With no decideResponse, the answer stays allow.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
                auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                const bool canShow =
                    webkit_response_policy_decision_is_mime_type_supported(response);
                WebKitURIResponse* received =
                    webkit_response_policy_decision_get_response(response);
                SoupMessageHeaders* headers =
                    received ? webkit_uri_response_get_http_headers(received) : nullptr;
                const char* disposition =
                    headers ? soup_message_headers_get_one(headers, "Content-Disposition")
                            : nullptr;
                if (events.decideResponse) {
                    answer = events.decideResponse(canShow, disposition ? disposition : "");
                }
            } else {
                WebKitNavigationAction* action =
                    webkit_navigation_policy_decision_get_navigation_action(
                        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                WebKitURIRequest* request = webkit_navigation_action_get_request(action);
                const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
                answer = ask(events.decideNavigation, uri ? uri : "");
            }
            switch (answer) {
                case SiteNavigation::allow:
                    return FALSE;  // the engine's own way, which turns a download link into one
                case SiteNavigation::download:
                    webkit_policy_decision_download(decision);
                    return TRUE;
                case SiteNavigation::cancel:
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
            }
            return FALSE;
        });
    }

    // A page's new window loads in the same view.
    static GtkWidget* create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
        // Returning nullptr makes no new view. An allowed address loads in the requesting view; a
        // download or cancel answer loads nothing.
        guardGlibCallback("player new window", [&] {
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
            if (!uri || !*uri) return;
            if (ask(of(self).events_.decideNavigation, uri) != SiteNavigation::allow) return;
            webkit_web_view_load_uri(view, uri);
        });
        return nullptr;
    }

    // There are no page dialogs: each is answered at once (not confirmed, no text, leaving
    // allowed), so the engine shows none of its own.
    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
        // Not wrapped in guardGlibCallback: nothing here calls into the surface or its callbacks.
        // Alerts and prompts fall to default with nothing set.
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
            case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
                break;
            case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
                break;
            default:
                break;
        }
        return TRUE;
    }

    static gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                 gpointer self) {
        return guardGlibCallback("player sign-in", FALSE, [&]() -> gboolean {
            // Only these schemes get the sign-in sheet; for any other scheme, FALSE leaves the
            // request to the engine.
            switch (webkit_authentication_request_get_scheme(request)) {
                case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
                case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
                case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
                    break;
                default:
                    return FALSE;
            }
            const bool retry = webkit_authentication_request_is_retry(request);
            // On a first try, a proposed credential with a password is used without asking. A
            // retry always shows the sheet, so a rejected stored password is not sent again.
            if (!retry) {
                WebKitCredential* stored =
                    webkit_authentication_request_get_proposed_credential(request);
                const bool usable = stored && webkit_credential_has_password(stored);
                if (usable) webkit_authentication_request_authenticate(request, stored);
                // The proposed credential is freed whether or not it was used.
                if (stored) webkit_credential_free(stored);
                if (usable) return TRUE;
            }
            // The sheet takes its own reference to the request and answers it later.
            showSignInSheet(of(self).window(), request);
            return TRUE;
        });
    }

    static gboolean fileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
        return guardGlibCallback("player file chooser", FALSE, [&]() -> gboolean {
            showFileChooser(of(self).window(), request);
            return TRUE;
        });
    }

    static gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
        return guardGlibCallback("player permission", FALSE, [&]() -> gboolean {
            // Only camera and microphone requests get a dialog; FALSE leaves any other permission
            // to the engine.
            if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
            showMediaPermission(of(self).window(), request);
            return TRUE;
        });
    }

    static gboolean decideDestination(WebKitDownload* download, gchar* suggested, gpointer self) {
        return guardGlibCallback("player download destination", FALSE, [&]() -> gboolean {
            auto& events = of(self).events_;
            const std::uint64_t id = downloadId(download);
            std::optional<std::string> path;
            // No callback, or a callback giving no path, cancels the download. Either way TRUE
            // tells the engine the signal was handled.
            if (events.downloadDestination)
                path = events.downloadDestination(id, suggested ? suggested : "");
            if (!path) {
                webkit_download_cancel(download);
                return TRUE;
            }
            webkit_download_set_destination(download, path->c_str());
            return TRUE;
        });
    }

    static void downloadFinished(WebKitDownload* download, gpointer self) {
        // cutShort runs in its own guard, so a throw there counts as not cut short. A download it
        // reports as cut short goes to downloadFailed instead, which also disconnects.
        bool cut = false;
        guardGlibCallback("player download length",
                          [&] { cut = GtkDownload::cutShort(download).has_value(); });
        if (cut) {
            downloadFailed(download, nullptr, self);
            return;
        }
        guardGlibCallback("player download finished", [&] {
            const std::uint64_t id = downloadId(download);
            if (of(self).events_.downloadFinished) of(self).events_.downloadFinished(id);
        });
        // Drops all three handlers bound to this surface, so later signals of this download no
        // longer reach it.
        g_signal_handlers_disconnect_by_data(download, self);
    }

    static void downloadFailed(WebKitDownload* download, GError*, gpointer self) {
        guardGlibCallback("player download failed", [&] {
            const std::uint64_t id = downloadId(download);
            if (of(self).events_.downloadFailed) of(self).events_.downloadFailed(id);
        });
        // The engine's "finished" that follows a failure has nothing more to say.
        g_signal_handlers_disconnect_by_data(download, self);
    }
};

GtkPlayerSurface::GtkPlayerSurface(GtkPlayerSurfaces& owner, GtkApplication* application,
                                   const std::string& title,
                                   const std::vector<std::string>& siteNames, const Rect& frame)
    : owner_(owner), frame_(frame) {
    // With no application, a plain window is made.
    GtkWidget* window = application ? gtk_application_window_new(application) : gtk_window_new();
    // retain adds the surface's own reference; the destructor ends the window with
    // gtk_window_destroy.
    window_ = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(window));
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_hide_on_close(GTK_WINDOW(window), FALSE);
    // The window's minimum is 320 by 240. The default size rounds the frame, so 800.4 by 600.6
    // opens at 800 by 601.
    gtk_widget_set_size_request(window, 320, 240);
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(std::lround(frame.width)),
                                static_cast<int>(std::lround(frame.height)));
    gtk_widget_add_css_class(window, "vx-player");
    GtkMenuBar::leaveOut(GTK_WINDOW(window));

    GtkWidget* header = gtk_header_bar_new();
    // No shown title: the switcher stands where it would be.
    gtk_header_bar_set_title_widget(GTK_HEADER_BAR(header),
                                    gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    GtkWidget* switcher = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(switcher, "linked");
    GtkToggleButton* group = nullptr;
    // Each button joins the previous button's group, so the switcher's buttons are mutually
    // exclusive. Its index is stored under kSiteViewKey for picked.
    for (std::size_t i = 0; i < siteNames.size(); ++i) {
        GtkWidget* button = gtk_toggle_button_new_with_label(siteNames[i].c_str());
        g_object_set_data(G_OBJECT(button), kSiteViewKey, GINT_TO_POINTER(static_cast<int>(i)));
        if (group) gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), group);
        group = GTK_TOGGLE_BUTTON(button);
        g_signal_connect(button, "toggled", G_CALLBACK(Signals::picked), this);
        gtk_box_append(GTK_BOX(switcher), button);
        switcher_.push_back(button);
    }
    gtk_header_bar_pack_start(GTK_HEADER_BAR(header), switcher);

    // The menu button sits at the far end, and the buttons packed after it go to its left.
    GtkWidget* menu = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menu), "open-menu-symbolic");
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menu), playerMenuModel());
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), menu);
    struct ButtonRow {
        const char* role;
        const char* icon;
        const char* label;
        const char* tooltip;
    };
    // Packed from the end: the fill button ends up first.
    const ButtonRow buttons[] = {
        {"office-browser", "send-to-symbolic", "Open in VX Office's browser",
         "Open in VX Office's browser"},
        {"web-browser", "web-browser-symbolic", "Open in your web browser",
         "Open in your web browser"},
        {"fill", "view-fullscreen-symbolic", "Fill the screen", "Fill VX Office's window"},
    };
    for (const auto& row : buttons) {
        GtkWidget* button = gtk_button_new_from_icon_name(row.icon);
        gtk_widget_set_name(button, row.role);
        gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
        gtk_widget_set_tooltip_text(button, row.tooltip);
        gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       row.label, -1);
        g_signal_connect(button, "clicked", G_CALLBACK(Signals::button), this);
        gtk_header_bar_pack_end(GTK_HEADER_BAR(header), button);
    }
    gtk_window_set_titlebar(GTK_WINDOW(window), header);

    // The menu's actions, reached by its items and the application's keys.
    GSimpleActionGroup* actions = g_simple_action_group_new();
    // The map keeps its own reference to each action, so the one from g_simple_action_new is
    // dropped.
    for (const char* name : kActionNames) {
        GSimpleAction* action = g_simple_action_new(name, nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(Signals::action), this);
        g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
        g_object_unref(action);
    }
    gtk_widget_insert_action_group(window, "win", G_ACTION_GROUP(actions));
    // Adopted after insertion, since the window holds its own reference; the destructor looks the
    // actions up here to disconnect them.
    actions_ = GObjectPtr<GSimpleActionGroup>::adopt(actions);

    stack_ = gtk_stack_new();
    gtk_stack_set_transition_type(GTK_STACK(stack_), GTK_STACK_TRANSITION_TYPE_NONE);
    gtk_window_set_child(GTK_WINDOW(window), stack_);

    g_signal_connect(window, "close-request", G_CALLBACK(Signals::closeRequest), this);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(Signals::activeChanged), this);
    g_signal_connect(window, "notify::default-width", G_CALLBACK(Signals::sizeChanged), this);
    g_signal_connect(window, "notify::default-height", G_CALLBACK(Signals::sizeChanged), this);
    g_signal_connect(window, "realize", G_CALLBACK(Signals::realized), this);
    g_signal_connect(window, "map", G_CALLBACK(Signals::mapped), this);
    // Lets code holding only the window find this surface.
    g_object_set_data(G_OBJECT(window), "vx-player-surface", this);
}

// Unregisters from the owner first, then cuts each site's signals and router and every handler
// bound to this surface. Signals raised while gtk_window_destroy tears the window down then call
// nothing on this object.
GtkPlayerSurface::~GtkPlayerSurface() {
    owner_.removeSurface(this);
    for (auto& [index, site] : views_) {
        // alive is the value the router was given, and it is reset before the router goes.
        site.alive.reset();
        g_signal_handlers_disconnect_by_data(site.view.get(), this);
        site.router.reset();
    }
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    for (const char* name : kActionNames) {
        GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_.get()), name);
        if (action) g_signal_handlers_disconnect_by_data(action, this);
    }
    for (GtkWidget* button : switcher_) g_signal_handlers_disconnect_by_data(button, this);
    gtk_window_destroy(window_.get());
}

GtkWindow* GtkPlayerSurface::window() const {
    return window_.get();
}

std::optional<Screen> GtkPlayerSurface::screen() const {
    return screenOf(window_.get());
}

std::vector<Rect> GtkPlayerSurface::visibleFrames() const {
    return visibleFramesOf(gtk_widget_get_display(GTK_WIDGET(window_.get())));
}

Rect GtkPlayerSurface::frame() const {
    // With no placed frame, the last asked-for frame stands.
    const auto frame = placedFrameOf(window_.get());
    if (!frame) return frame_;
    // Whole pixels on the screen: a frame within a pixel of the one asked for is that one.
    const bool asAsked = std::abs(frame->x - frame_.x) <= 1 && std::abs(frame->y - frame_.y) <= 1 &&
                         std::abs(frame->width - frame_.width) <= 1 &&
                         std::abs(frame->height - frame_.height) <= 1;
    // Asked for x 100.4 and placed at 100, x counts as unchanged. When all four values are within
    // 1, the asked frame is returned unrounded.
    return asAsked ? frame_ : *frame;
}

void GtkPlayerSurface::setFrame(const Rect& frame) {
    // The default size is set for every platform; applyFrame then moves and sizes the window where
    // it can.
    frame_ = frame;
    gtk_window_set_default_size(window_.get(), static_cast<int>(std::lround(frame.width)),
                                static_cast<int>(std::lround(frame.height)));
    applyFrame();
}

void GtkPlayerSurface::applyFrame() {
#ifdef GDK_WINDOWING_X11
    const auto x = x11WindowOf(window_.get());
    const auto screen = screenOf(window_.get());
    if (!x || !screen) {
        // Elsewhere the compositor places windows: only the size is ours, and filling maximizes.
        if (gtk_widget_get_realized(GTK_WIDGET(window_.get()))) requestFrame(window_.get(), frame_);
        return;
    }
    // X works in device pixels, so the logical frame is multiplied by the scale factor.
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
    const auto extents = frameExtentsOf(window_.get());
    // extents is read as the left, right, top and bottom decoration widths. X places the outer
    // frame, so the decorations are subtracted from the position and added to the size.
    const long left = std::lround(frame_.x * scale) - extents[0];
    // Converts y-up to top-down: at scale 1, with firstBottomOf at 1080 and frame_.maxY() at 600,
    // top is 480 less the top extent.
    const long top = std::lround((firstBottomOf(*screen) - frame_.maxY()) * scale) - extents[2];
    const long width = std::lround(frame_.width * scale) + extents[0] + extents[1];
    const long height = std::lround(frame_.height * scale) + extents[2] + extents[3];
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) {
        // The position the window manager should take when the window first shows.
        XSizeHints hints{};
        long supplied = 0;
        // The existing hints are read first, so only the position fields and flags change.
        XGetWMNormalHints(x->display, x->xid, &hints, &supplied);
        // USPosition and PPosition ask the window manager to take this position rather than place
        // the window its own way.
        hints.flags |= USPosition | PPosition;
        hints.x = static_cast<int>(left);
        hints.y = static_cast<int>(top);
        XSetWMNormalHints(x->display, x->xid, &hints);
    }
    // Width and height are kept at least 1, since X takes no zero width or height.
    XMoveResizeWindow(x->display, x->xid, static_cast<int>(left), static_cast<int>(top),
                      static_cast<unsigned>(std::max(1L, width)),
                      static_cast<unsigned>(std::max(1L, height)));
    // Flushed so the request leaves now rather than with GDK's next flush.
    XFlush(x->display);
#else
    requestFrame(window_.get(), frame_);
#endif
}

bool GtkPlayerSurface::isVisible() const {
    return gtk_widget_get_visible(GTK_WIDGET(window_.get()));
}

bool GtkPlayerSurface::isActive() const {
    return gtk_window_is_active(window_.get());
}

bool GtkPlayerSurface::isFullscreen() const {
    return gtk_window_is_fullscreen(window_.get());
}

void GtkPlayerSurface::present() {
    gtk_window_present(window_.get());
}

void GtkPlayerSurface::orderOut() {
    // Only a mapped window has a placed frame worth keeping. The saved frame_ is where applyFrame
    // puts the window when it shows again.
    if (gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) frame_ = frame();
    gtk_widget_set_visible(GTK_WIDGET(window_.get()), FALSE);
}

void GtkPlayerSurface::setFloating(bool floating) {
    // floating_ is stored even without an X window, so sendAbove uses it at the next map.
    const bool changed = floating != floating_;
    floating_ = floating;
#ifdef GDK_WINDOWING_X11
    const auto x = x11WindowOf(window_.get());
    if (!x) return;
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) {
        // Before the first map the state is a property the window manager reads.
        Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
        Atom above = XInternAtom(x->display, "_NET_WM_STATE_ABOVE", False);
        // Floating appends the above state; otherwise the whole state property is removed.
        if (floating) {
            XChangeProperty(x->display, x->xid, state, XA_ATOM, 32, PropModeAppend,
                            reinterpret_cast<unsigned char*>(&above), 1);
        } else {
            XDeleteProperty(x->display, x->xid, state);
        }
        XFlush(x->display);
        return;
    }
    // A mapped window changes state only through the root-window message, which is sent here only
    // when the value changed; mapped sends it again on each map.
    if (changed) sendAbove();
#else
    (void)changed;
#endif
}

void GtkPlayerSurface::sendAbove() {
#ifdef GDK_WINDOWING_X11
    const auto x = x11WindowOf(window_.get());
    if (!x) return;
    // A mapped window asks the window manager through the root window (EWMH).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x->xid;
    event.xclient.message_type = XInternAtom(x->display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = floating_ ? 1 : 0;  // add or remove
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(x->display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // from a normal application
    // The EWMH request goes to the root window with these masks, where the window manager listens
    // for it. When floating_ is false, it removes the above state.
    XSendEvent(x->display, DefaultRootWindow(x->display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x->display);
#endif
}

bool GtkPlayerSurface::hasSiteView(int index) const {
    return views_.count(index) != 0;
}

void GtkPlayerSurface::makeSiteView(int index, const std::string& url, double zoom) {
    auto& platform = owner_.platform();
    SiteView site;
    // Each site view gets its own content manager, carrying the router's scripts and its handler.
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // Answers the page with null first, then passes the message body and whether it came from the
    // main frame to pageFullscreen.
    NamedMessageHandler fullscreen{"vxFullscreen", "", [this](ScriptMessage message, Reply reply) {
                                       reply.value(nullptr);
                                       if (events_.pageFullscreen)
                                           events_.pageFullscreen(message.body,
                                                                  message.frame.isMainFrame);
                                   }};
    site.router = std::make_unique<ScriptMessageRouter>(
        content.get(), std::vector<NamedMessageHandler>{fullscreen}, platform.glibMainQueue(),
        site.alive, platform.threadPool());
    auto addScript = [&](const UserScript& script) {
        // An empty world name means the page's own world. Either way the script runs at document
        // start in every frame.
        WebKitUserScript* made =
            script.world.empty()
                ? webkit_user_script_new(
                      script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                : webkit_user_script_new_for_world(script.source.c_str(),
                                                   WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                   script.world.c_str(), nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), made);
        webkit_user_script_unref(made);
    };
    for (const auto& script : site.router->scripts()) addScript(script);
    // The fullscreen script is added only when it has content.
    if (!pageFullscreenScript().empty()) addScript(UserScript{pageFullscreenScript()});

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    // Pages may open windows without a click, and create turns each one into a load in this view.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // A site's page may go to a data address; the engine refuses that by default.
    webkit_settings_set_allow_top_navigation_to_data_urls(settings, TRUE);
    webkit_settings_set_user_agent(settings, owner_.userAgent().c_str());
    // The view shares the owner's network session and uses the owner's user agent.
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session",
                                                owner_.session(), "user-content-manager",
                                                content.get(), "settings", settings, nullptr));
    // The new widget is floating, and ref_sink turns that into the reference site.view holds, so
    // the view lives as long as its map entry.
    site.view = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
    WebKitWebView* view = site.view.get();
    webkit_web_view_set_zoom_level(view, zoom);
    g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(view, "create", G_CALLBACK(Signals::create), this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(Signals::scriptDialog), this);
    g_signal_connect(view, "authenticate", G_CALLBACK(Signals::authenticate), this);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(Signals::fileChooser), this);
    g_signal_connect(view, "permission-request", G_CALLBACK(Signals::permission), this);
    // Named "site-" plus the index in the stack; showSiteView picks it by widget.
    gtk_stack_add_named(GTK_STACK(stack_), widget, stackName(index).c_str());
    owner_.addSiteView(view, this);
    webkit_web_view_load_uri(view, url.c_str());
    // Stored last, after the first load has started; site was filled in place and moves in whole.
    views_.emplace(index, std::move(site));
}

void GtkPlayerSurface::showSiteView(int index) {
    // An index without a view is ignored and leaves shown_ as it was.
    const auto found = views_.find(index);
    if (found == views_.end()) return;
    shown_ = index;
    gtk_stack_set_visible_child(GTK_STACK(stack_), GTK_WIDGET(found->second.view.get()));
    // An index with no switcher button still switches the stack. With a button, selecting_ keeps
    // picked from reporting this as the user's choice.
    if (index >= 0 && index < static_cast<int>(switcher_.size())) {
        selecting_ = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(switcher_[static_cast<std::size_t>(index)]),
                                     TRUE);
        selecting_ = false;
    }
}

void GtkPlayerSurface::loadInSiteView(int index, const std::string& url) {
    const auto found = views_.find(index);
    if (found != views_.end()) webkit_web_view_load_uri(found->second.view.get(), url.c_str());
}

void GtkPlayerSurface::setSiteZoom(int index, double zoom) {
    const auto found = views_.find(index);
    // Unknown indexes are ignored here, as in loadInSiteView.
    if (found != views_.end()) webkit_web_view_set_zoom_level(found->second.view.get(), zoom);
}

std::string GtkPlayerSurface::siteViewUrl(int index) const {
    const auto found = views_.find(index);
    // Empty for an unknown index, or for a view with no address yet.
    if (found == views_.end()) return "";
    const char* uri = webkit_web_view_get_uri(found->second.view.get());
    return uri ? uri : "";
}

WebKitWebView* GtkPlayerSurface::shownView() const {
    // Gives no view before the first showSiteView.
    if (!shown_) return nullptr;
    const auto found = views_.find(*shown_);
    return found == views_.end() ? nullptr : found->second.view.get();
}

void GtkPlayerSurface::downloadStarted(WebKitDownload* download) {
    // The number goes on the download as a pointer-sized integer that downloadId reads back. The
    // first download gets nextDownload_'s starting value, and each later one the next value.
    g_object_set_data(G_OBJECT(download), kDownloadKey,
                      reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(nextDownload_++)));
    // All three handlers use this surface as their data, which lets the finish and failure paths
    // disconnect them together.
    g_signal_connect(download, "decide-destination", G_CALLBACK(Signals::decideDestination), this);
    g_signal_connect(download, "finished", G_CALLBACK(Signals::downloadFinished), this);
    g_signal_connect(download, "failed", G_CALLBACK(Signals::downloadFailed), this);
}

}  // namespace vx
