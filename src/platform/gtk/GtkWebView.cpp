#include "platform/gtk/GtkWebView.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/PageScripts.h"
#include "core/ThreadCheck.h"
#include "platform/CaptureTiles.h"
#include "platform/UserAgent.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/GtkAuthenticationChallenge.h"
#include "platform/gtk/GtkDownload.h"
#include "platform/gtk/GtkPagePicture.h"
#include "platform/gtk/JscJson.h"
#include "platform/gtk/SchemeRegistration.h"
#include "platform/gtk/ScriptDialogAnswer.h"
#include "platform/gtk/ScriptMessageRouter.h"

namespace vx {

namespace {

WebViewDelegate& noDelegate() {
    static WebViewDelegate defaults;
    return defaults;
}

// Where a WebKitWebView finds its GtkWebView, for the downloads it starts.
constexpr const char* kOwnerKey = "vx-gtk-web-view";

WebKitUserScript* makeUserScript(const UserScript& script) {
    auto frames = script.frames == InjectedFrames::all ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                       : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    auto time = script.time == InjectionTime::documentStart
                    ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                    : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
    if (script.world.empty()) {
        return webkit_user_script_new(script.source.c_str(), frames, time, nullptr, nullptr);
    }
    return webkit_user_script_new_for_world(script.source.c_str(), frames, time,
                                            script.world.c_str(), nullptr, nullptr);
}

void addUserScript(WebKitUserContentManager* content, const UserScript& script) {
    WebKitUserScript* made = makeUserScript(script);
    webkit_user_content_manager_add_script(content, made);
    webkit_user_script_unref(made);
}

WebKitSettings* makeSettings(const WebViewConfiguration& configuration) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_media_playback_allows_inline(settings, configuration.inlineMediaPlayback);
    webkit_settings_set_javascript_can_open_windows_automatically(
        settings, configuration.scriptsCanOpenWindows);
    webkit_settings_set_enable_developer_extras(settings, configuration.inspectable);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings,
                                                                configuration.backForwardGestures);
    webkit_settings_set_media_playback_requires_user_gesture(
        settings, configuration.mediaPlaybackNeedsUserGesture);
    webkit_settings_set_enable_fullscreen(settings, configuration.fullscreenAllowed);
    if (!configuration.applicationName.empty()) {
        const char* engine = webkit_settings_get_user_agent(settings);
        const auto agent = userAgentNamed(engine ? engine : "", configuration.applicationName);
        webkit_settings_set_user_agent(settings, agent.c_str());
    }
    return settings;
}

struct Evaluation {
    std::weak_ptr<const bool> view;
    ScriptCompletion done;
};

}  // namespace

struct GtkWebView::Signals {
    static WebViewDelegate& delegateOf(gpointer self) {
        auto* delegate = static_cast<GtkWebView*>(self)->configuration_.delegate;
        return delegate ? *delegate : noDelegate();
    }

    // The engine says whether a user's gesture is behind a navigation, not which one: the press
    // it answers is the last one this view saw.
    static std::optional<std::uint64_t> gestureOf(WebKitNavigationAction* action, gpointer self) {
        const std::uint64_t presses = static_cast<GtkWebView*>(self)->presses_;
        if (presses == 0 || !webkit_navigation_action_is_user_gesture(action)) return std::nullopt;
        return presses;
    }

    // Counts the user's presses before the page sees them; never takes the event.
    static gboolean pressed(GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
        switch (gdk_event_get_event_type(event)) {
            case GDK_BUTTON_PRESS:
            case GDK_KEY_PRESS:
            case GDK_TOUCH_BEGIN:
                ++static_cast<GtkWebView*>(self)->presses_;
                break;
            default:
                break;
        }
        return FALSE;
    }

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decideResponse(decision, self);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;
        }
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        NavigationAction navigation;
        navigation.url = uri ? uri : "";
        navigation.userGesture = gestureOf(action, self);
        // WebKitGTK 2.50 does not say which frame a navigation targets (a link in a frame and
        // one in the top document look alike); a new window is a main frame of its own.
        navigation.opensNewWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        if (navigation.opensNewWindow) navigation.isMainFrame = true;
        const auto policy = guardGlibCallback("navigation policy", NavigationPolicy::cancel, [&] {
            return delegateOf(self).decidePolicy(navigation);
        });
        if (policy == NavigationPolicy::allow) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }

    static gboolean decideResponse(WebKitPolicyDecision* decision, gpointer self) {
        const NavigationResponse response =
            GtkDownload::responseOf(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        const auto policy =
            guardGlibCallback("response policy", ResponsePolicy::engineDefault,
                              [&] { return delegateOf(self).decideResponse(response); });
        switch (policy) {
            case ResponsePolicy::engineDefault:
                return FALSE;
            case ResponsePolicy::allow:
                webkit_policy_decision_use(decision);
                break;
            case ResponsePolicy::download:
                webkit_policy_decision_download(decision);
                break;
            case ResponsePolicy::ignore:
                webkit_policy_decision_ignore(decision);
                break;
        }
        return TRUE;
    }

    // Always ours: the engine's own handler would show a dialog of its own for every method.
    static gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                 gpointer self) {
        auto challenge = GtkAuthenticationChallenge::make(request);
        guardGlibCallback("sign-in", [&] { delegateOf(self).authenticate(challenge); });
        return TRUE;
    }

    // A page's window.open reaches here without a new-window decision first, a link to a new
    // window after one. The engine loads the new window's page into the view answered, which
    // must have been made with this one as its opener; it takes no reference of its own.
    static GtkWidget* create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        NavigationAction navigation;
        navigation.url = uri ? uri : "";
        navigation.userGesture = gestureOf(action, self);
        navigation.isMainFrame = true;
        navigation.opensNewWindow = true;
        auto* opener = static_cast<GtkWebView*>(self);
        WebView* made = guardGlibCallback("new window", static_cast<WebView*>(nullptr), [&] {
            return delegateOf(self).createWebView(navigation, *opener);
        });
        auto* page = dynamic_cast<GtkWebView*>(made);
        if (!page || page->openedBy_ != opener->view_.get()) return nullptr;
        return GTK_WIDGET(page->view_.get());
    }

    static void close(WebKitWebView*, gpointer self) {
        guardGlibCallback("page close", [&] { delegateOf(self).closeRequested(); });
    }

    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_COMMITTED) {
            guardGlibCallback("committed navigation",
                              [&] { delegateOf(self).didCommitNavigation(); });
            return;
        }
        if (event != WEBKIT_LOAD_FINISHED) return;
        static_cast<GtkWebView*>(self)->cancelLoadTimer();
        guardGlibCallback("finished navigation", [&] { delegateOf(self).didFinishNavigation(); });
    }

    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError* error,
                               gpointer self) {
        static_cast<GtkWebView*>(self)->cancelLoadTimer();
        const LoadFailure failure = failureOf(error);
        guardGlibCallback("failed navigation",
                          [&] { delegateOf(self).didFailNavigation(failure); });
        // As on the desktop's other engines, a failed load shows no error page of the engine.
        return TRUE;
    }

    static LoadFailure failureOf(const GError* error) {
        if (error &&
            (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
             g_error_matches(error, WEBKIT_POLICY_ERROR,
                             WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))) {
            return {LoadFailure::Kind::stopped, error->message};
        }
        const std::string description = error ? error->message : "";
        if (!g_network_monitor_get_network_available(g_network_monitor_get_default())) {
            return {LoadFailure::Kind::offline, description};
        }
        return {LoadFailure::Kind::other, description};
    }

    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                  gpointer self) {
        guardGlibCallback("content process end",
                          [&] { delegateOf(self).contentProcessDidTerminate(); });
    }

    static void pageMenuEntryChosen(GSimpleAction*, GVariant*, gpointer data) {
        auto* chosen = static_cast<std::function<void()>*>(data);
        guardGlibCallback("page menu entry", [&] { (*chosen)(); });
    }
    static void freePageMenuEntry(gpointer data, GClosure*) {
        delete static_cast<std::function<void()>*>(data);
    }

    // A link's menu: the owner's entries first, a separator, then the engine's own.
    static gboolean contextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                gpointer self) {
        const char* uri = webkit_hit_test_result_context_is_link(hit)
                              ? webkit_hit_test_result_get_link_uri(hit)
                              : nullptr;
        if (!uri) return FALSE;
        const auto entries = guardGlibCallback("link menu", std::vector<PageMenuEntry>{},
                                               [&] { return delegateOf(self).linkMenu(uri); });
        if (entries.empty()) return FALSE;
        gint position = 0;
        for (const auto& entry : entries) {
            const std::string name = "page-menu-" + std::to_string(position);
            GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
            g_signal_connect_data(action, "activate", G_CALLBACK(pageMenuEntryChosen),
                                  new std::function<void()>(entry.chosen), freePageMenuEntry,
                                  GConnectFlags(0));
            // The item keeps its own reference to the action.
            webkit_context_menu_insert(menu,
                                       webkit_context_menu_item_new_from_gaction(
                                           G_ACTION(action), entry.title.c_str(), nullptr),
                                       position++);
            g_object_unref(action);
        }
        webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), position);
        return FALSE;
    }

    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
        auto answer =
            std::make_shared<ScriptDialogAnswer>(dialog, static_cast<GtkWebView*>(self)->queue_);
        std::string message = webkit_script_dialog_get_message(dialog);
        auto& delegate = delegateOf(self);
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
            case WEBKIT_SCRIPT_DIALOG_ALERT:
                guardGlibCallback(
                    "alert", [&] { delegate.runAlert(message, [answer] { answer->close(); }); });
                break;
            case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                guardGlibCallback("confirm", [&] {
                    delegate.runConfirm(message, [answer](bool ok) { answer->confirm(ok); });
                });
                break;
            case WEBKIT_SCRIPT_DIALOG_PROMPT: {
                const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
                guardGlibCallback("prompt", [&] {
                    delegate.runPrompt(message, defaultText ? defaultText : "",
                                       [answer](std::optional<std::string> text) {
                                           answer->prompt(std::move(text));
                                       });
                });
                break;
            }
            case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
                // Pages leave without asking.
                answer->confirm(true);
                break;
        }
        return TRUE;
    }

    static void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        complete(data, value, error);
    }

    static void called(GObject* source, GAsyncResult* result, gpointer data) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        complete(data, value, error);
    }

    static void complete(gpointer data, JSCValue* value, GError* error) {
        std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
        if (evaluation->view.expired() || !evaluation->done) return;
        guardGlibCallback("script completion", [&] {
            if (error) {
                evaluation->done(ScriptResult::failure(error->message));
            } else {
                evaluation->done(ScriptResult::success(jsonFromJsc(value)));
            }
        });
    }
};

namespace {

// Captures happen in a world of their own, so that nothing the page changed stands in.
constexpr const char* kCaptureWorld = "vx-capture";

struct ViewFacts {
    Rect shown;     // the document area in view, CSS pixels
    Size document;  // CSS pixels
};

std::optional<ViewFacts> readViewFacts(const ScriptResult& result) {
    if (!result.ok() || !result.value() || !result.value()->is_object()) return std::nullopt;
    const Json& facts = *result.value();
    for (const char* key : {"x", "y", "w", "h", "dw", "dh"}) {
        if (!facts.contains(key) || !facts[key].is_number()) return std::nullopt;
    }
    return ViewFacts{Rect{facts["x"].get<double>(), facts["y"].get<double>(),
                          facts["w"].get<double>(), facts["h"].get<double>()},
                     Size{facts["dw"].get<double>(), facts["dh"].get<double>()}};
}

std::string scrollScript(std::optional<Rect> to) {
    Json parameters = Json::object();
    if (to) parameters = {{"x", to->x}, {"y", to->y}};
    return composePageScript(page_scripts::kViewScroll, parameters);
}

using TextureDone = std::function<void(GdkTexture* texture, const GError* error)>;

struct Snapshot {
    std::weak_ptr<const bool> view;
    TextureDone done;
};

void snapshotTaken(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Snapshot> snapshot(static_cast<Snapshot*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkTexture) texture =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (snapshot->view.expired()) return;
    guardGlibCallback("snapshot completion", [&] { snapshot->done(texture, error); });
}

}  // namespace

// One capture under way: its picture, the tiles still to bring into view, and where the page was
// scrolled before.
struct GtkWebView::Capture {
    PictureCompletion done;
    std::shared_ptr<GtkPagePicture> picture;
    std::vector<Rect> tiles;
    std::size_t next = 0;
    Rect before;
    std::optional<std::string> failure;
};

GtkWebView::GtkWebView(WebViewConfiguration configuration, GlibMainQueue& queue, WorkQueue& work)
    : configuration_(std::move(configuration)),
      queue_(queue),
      content_(GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new())),
      evaluations_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    VX_MAIN_THREAD_ONLY(queue_);
    scheme_registration::ensureRegistered();

    router_ = std::make_unique<ScriptMessageRouter>(content_.get(), configuration_.messageHandlers,
                                                    queue_, alive_, work);
    for (const auto& script : router_->scripts()) addUserScript(content_.get(), script);
    for (const auto& script : configuration_.userScripts) addUserScript(content_.get(), script);

    g_autoptr(WebKitSettings) settings = makeSettings(configuration_);
    const auto* opener =
        dynamic_cast<const GtkWebView*>(std::exchange(configuration_.opener, nullptr));
    openedBy_ = opener ? opener->view_.get() : nullptr;
    GtkWidget* widget =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_.get(),
                                "settings", settings, "related-view", openedBy_, nullptr));
    view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
    if (configuration_.zoom != 1) webkit_web_view_set_zoom_level(view_.get(), configuration_.zoom);
    if (configuration_.blackBackground) {
        const GdkRGBA black{0, 0, 0, 1};
        webkit_web_view_set_background_color(view_.get(), &black);
    }

    if (configuration_.schemeHandler) {
        scheme_registration::attach(view_.get(), configuration_.schemeHandler, queue_);
    }
    pressCounter_ = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(pressCounter_, GTK_PHASE_CAPTURE);
    g_signal_connect(pressCounter_, "event", G_CALLBACK(Signals::pressed), this);
    gtk_widget_add_controller(widget, pressCounter_);
    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(Signals::loadChanged), this);
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(Signals::loadFailed), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(Signals::processTerminated),
                     this);
    g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(Signals::scriptDialog), this);
    g_signal_connect(view_.get(), "context-menu", G_CALLBACK(Signals::contextMenu), this);
    connectPageSignals();
    g_signal_connect(view_.get(), "authenticate", G_CALLBACK(Signals::authenticate), this);
    g_signal_connect(view_.get(), "create", G_CALLBACK(Signals::create), this);
    g_signal_connect(view_.get(), "close", G_CALLBACK(Signals::close), this);
    g_object_set_data(G_OBJECT(view_.get()), kOwnerKey, this);
    GtkDownload::routeDownloads([](WebKitWebView* view) -> WebViewDelegate* {
        void* owner = g_object_get_data(G_OBJECT(view), kOwnerKey);
        return owner ? &Signals::delegateOf(owner) : nullptr;
    });
}

GtkWebView::~GtkWebView() {
    // From here on the page is gone: late completions and replies are dropped.
    alive_.reset();
    cancelLoadTimer();
    g_cancellable_cancel(evaluations_.get());
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(pressCounter_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_.get()), this);
    g_object_set_data(G_OBJECT(view_.get()), kOwnerKey, nullptr);
    scheme_registration::detach(view_.get());
    GtkWidget* widget = GTK_WIDGET(view_.get());
    if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
        if (GTK_IS_WINDOW(parent) && gtk_window_get_child(GTK_WINDOW(parent)) == widget) {
            gtk_window_set_child(GTK_WINDOW(parent), nullptr);
        } else if (GTK_IS_OVERLAY(parent) && gtk_overlay_get_child(GTK_OVERLAY(parent)) == widget) {
            gtk_overlay_set_child(GTK_OVERLAY(parent), nullptr);
        } else {
            gtk_widget_unparent(widget);
        }
    }
    // The router goes before the content manager it listens to.
    router_.reset();
}

void GtkWebView::load(const std::string& url, double timeoutSeconds) {
    VX_MAIN_THREAD_ONLY(queue_);
    cancelLoadTimer();
    webkit_web_view_load_uri(view_.get(), url.c_str());
    if (timeoutSeconds <= 0) return;
    loadTimer_ = queue_.postAfter(timeoutSeconds, [this] {
        // Cancelled by the destructor, so `this` is alive here.
        loadTimer_ = 0;
        if (webkit_web_view_is_loading(view_.get())) webkit_web_view_stop_loading(view_.get());
    });
}

void GtkWebView::reload() {
    VX_MAIN_THREAD_ONLY(queue_);
    webkit_web_view_reload(view_.get());
}

std::string GtkWebView::url() const {
    VX_MAIN_THREAD_ONLY(queue_);
    const char* uri = webkit_web_view_get_uri(view_.get());
    return uri ? uri : "";
}

void GtkWebView::setZoom(double level) {
    VX_MAIN_THREAD_ONLY(queue_);
    webkit_web_view_set_zoom_level(view_.get(), level);
}

double GtkWebView::zoom() const {
    VX_MAIN_THREAD_ONLY(queue_);
    return webkit_web_view_get_zoom_level(view_.get());
}

void GtkWebView::evaluate(const std::string& script, const std::string& world,
                          ScriptCompletion done) {
    VX_MAIN_THREAD_ONLY(queue_);
    auto* evaluation = new Evaluation{alive_, std::move(done)};
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(),
                                        static_cast<gssize>(script.size()),
                                        world.empty() ? nullptr : world.c_str(), nullptr,
                                        evaluations_.get(), Signals::evaluated, evaluation);
}

void GtkWebView::callAsync(const std::string& body, const Json& arguments, ScriptCompletion done) {
    VX_MAIN_THREAD_ONLY(queue_);
    auto* evaluation = new Evaluation{alive_, std::move(done)};
    // The engine refuses lists among the arguments: each goes as its JSON text, read back first.
    Json texts = Json::object();
    std::string function;
    if (arguments.is_object()) {
        for (const auto& [name, value] : arguments.items()) {
            texts[name] = value.dump();
            function += name + " = JSON.parse(" + name + ");\n";
        }
    }
    function += body;
    webkit_web_view_call_async_javascript_function(
        view_.get(), function.c_str(), static_cast<gssize>(function.size()), variantFromJson(texts),
        nullptr, nullptr, evaluations_.get(), Signals::called, evaluation);
}

void GtkWebView::capture(Rect area, PictureCompletion done) {
    VX_MAIN_THREAD_ONLY(queue_);
    // The picture is at the screen's scale and the page's zoom; CSS pixels are neither.
    const double pixelsPerCss = gtk_widget_get_scale_factor(GTK_WIDGET(view_.get())) *
                                webkit_web_view_get_zoom_level(view_.get());
    // Whole CSS pixels, so that tiles meet without gaps.
    const double left = std::floor(area.x), top = std::floor(area.y);
    const Rect whole{left, top, std::max(1.0, std::ceil(area.maxX()) - left),
                     std::max(1.0, std::ceil(area.maxY()) - top)};
    auto picture = GtkPagePicture::white(whole, pixelsPerCss);
    if (!picture.ok()) {
        done(Result<std::shared_ptr<const PagePicture>>::failure(picture.error()));
        return;
    }
    auto capture = std::make_shared<Capture>();
    capture->done = std::move(done);
    capture->picture = std::move(picture).value();
    evaluate(scrollScript(std::nullopt), kCaptureWorld, [this, capture](ScriptResult result) {
        const auto facts = readViewFacts(result);
        if (!facts) {
            capture->done(Result<std::shared_ptr<const PagePicture>>::failure(
                result.ok() ? "The page did not say where it is" : result.error()));
            return;
        }
        capture->before = facts->shown;
        capture->tiles = captureTiles(capture->picture->area(),
                                      {facts->shown.width, facts->shown.height}, facts->document);
        captureNext(capture);
    });
}

void GtkWebView::captureNext(std::shared_ptr<Capture> capture) {
    if (capture->failure || capture->next >= capture->tiles.size()) {
        // Back where the page was; the picture does not wait for it.
        if (!capture->tiles.empty()) evaluate(scrollScript(capture->before), kCaptureWorld);
        auto done = std::move(capture->done);
        if (capture->failure) {
            done(Result<std::shared_ptr<const PagePicture>>::failure(*capture->failure));
        } else {
            done(Result<std::shared_ptr<const PagePicture>>::success(std::move(capture->picture)));
        }
        return;
    }
    const Rect tile = capture->tiles[capture->next++];
    evaluate(scrollScript(tile), kCaptureWorld, [this, capture, tile](ScriptResult result) {
        const auto facts = readViewFacts(result);
        if (!facts) {
            capture->failure = result.ok() ? "The page did not say where it is" : result.error();
            captureNext(capture);
            return;
        }
        auto* snapshot = new Snapshot{
            alive_,
            [this, capture, tile, shown = facts->shown](GdkTexture* texture, const GError* error) {
                if (!texture) {
                    capture->failure = error ? error->message : "No picture of the page";
                } else if (!capture->picture->paste(texture, shown, tile)) {
                    capture->failure = "Not enough memory for the page's picture";
                }
                captureNext(capture);
            }};
        webkit_web_view_get_snapshot(view_.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                     WEBKIT_SNAPSHOT_OPTIONS_NONE, evaluations_.get(),
                                     snapshotTaken, snapshot);
    });
}

GtkWidget* GtkWebView::widget() const {
    return GTK_WIDGET(view_.get());
}

bool GtkWebView::isLoading() const {
    VX_MAIN_THREAD_ONLY(queue_);
    return webkit_web_view_is_loading(view_.get());
}

void GtkWebView::terminateContentProcess() {
    VX_MAIN_THREAD_ONLY(queue_);
    webkit_web_view_terminate_web_process(view_.get());
}

void GtkWebView::cancelLoadTimer() {
    if (loadTimer_ == 0) return;
    queue_.cancel(loadTimer_);
    loadTimer_ = 0;
}

}  // namespace vx
