#include "platform/gtk/GtkDownload.h"

#include <webkit/webkit.h>

#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

std::function<WebViewDelegate*(WebKitWebView*)>& router() {
    static std::function<WebViewDelegate*(WebKitWebView*)> delegateOf;
    return delegateOf;
}

std::function<void(std::shared_ptr<Download>)>& untracked() {
    static std::function<void(std::shared_ptr<Download>)> handler;
    return handler;
}

void downloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    auto made = std::make_shared<GtkDownload>(download);
    guardGlibCallback("download started", [&] {
        WebKitWebView* view = webkit_download_get_web_view(download);
        WebViewDelegate* delegate = view && router() ? router()(view) : nullptr;
        if (delegate) {
            delegate->downloadStarted(made);
        } else if (untracked()) {
            untracked()(made);
        } else {
            made->cancel();
        }
    });
}

const char* orEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

// Each handler is copied before it runs: what it does may end this object.
struct GtkDownload::Signals {
    static gboolean decideDestination(WebKitDownload* download, gchar* suggestedName,
                                      gpointer data) {
        auto decide = static_cast<GtkDownload*>(data)->events_.decideDestination;
        if (!decide) return FALSE;
        guardGlibCallback("download destination", [&] {
            std::string responseURL;
            if (WebKitURIResponse* response = webkit_download_get_response(download)) {
                responseURL = orEmpty(webkit_uri_response_get_uri(response));
            }
            const std::filesystem::path destination = decide(orEmpty(suggestedName), responseURL);
            if (destination.empty()) {
                webkit_download_cancel(download);
            } else {
                webkit_download_set_destination(download, destination.c_str());
            }
        });
        return TRUE;
    }
    static void finished(WebKitDownload*, gpointer data) {
        auto finished = static_cast<GtkDownload*>(data)->events_.finished;
        if (finished) guardGlibCallback("download finished", [&] { finished(); });
    }
    static void failed(WebKitDownload*, GError* error, gpointer data) {
        auto failed = static_cast<GtkDownload*>(data)->events_.failed;
        const std::string text = error && error->message ? error->message : "";
        if (failed) guardGlibCallback("download failed", [&] { failed(text); });
    }
};

GtkDownload::GtkDownload(WebKitDownload* download)
    : download_(GObjectPtr<WebKitDownload>::retain(download)) {}

GtkDownload::~GtkDownload() {
    if (connected_) g_signal_handlers_disconnect_by_data(download_.get(), this);
}

void GtkDownload::setEvents(DownloadEvents events) {
    events_ = std::move(events);
    if (connected_) return;
    connected_ = true;
    g_signal_connect(download_.get(), "decide-destination", G_CALLBACK(Signals::decideDestination),
                     this);
    g_signal_connect(download_.get(), "finished", G_CALLBACK(Signals::finished), this);
    g_signal_connect(download_.get(), "failed", G_CALLBACK(Signals::failed), this);
}

void GtkDownload::routeUntracked(std::function<void(std::shared_ptr<Download>)> handler) {
    untracked() = std::move(handler);
}

std::string GtkDownload::url() const {
    WebKitURIRequest* request = webkit_download_get_request(download_.get());
    return request ? orEmpty(webkit_uri_request_get_uri(request)) : "";
}

void GtkDownload::cancel() {
    webkit_download_cancel(download_.get());
}

void GtkDownload::routeDownloads(std::function<WebViewDelegate*(WebKitWebView*)> delegateOf) {
    if (router()) return;
    router() = std::move(delegateOf);
    g_signal_connect(webkit_network_session_get_default(), "download-started",
                     G_CALLBACK(downloadStarted), nullptr);
}

NavigationResponse GtkDownload::responseOf(WebKitResponsePolicyDecision* decision) {
    NavigationResponse response;
    response.isMainFrameMainResource =
        webkit_response_policy_decision_is_main_frame_main_resource(decision);
    response.mimeTypeSupported = webkit_response_policy_decision_is_mime_type_supported(decision);
    if (WebKitURIResponse* answer = webkit_response_policy_decision_get_response(decision)) {
        response.url = orEmpty(webkit_uri_response_get_uri(answer));
        response.mimeType = orEmpty(webkit_uri_response_get_mime_type(answer));
        response.suggestedFileName = orEmpty(webkit_uri_response_get_suggested_filename(answer));
        if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(answer)) {
            if (const char* disposition =
                    soup_message_headers_get_one(headers, "Content-Disposition")) {
                response.contentDisposition = disposition;
            }
        }
    }
    return response;
}

}  // namespace vx
