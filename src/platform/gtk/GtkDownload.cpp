#include "platform/gtk/GtkDownload.h"

#include <webkit/webkit.h>

#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

std::function<WebViewDelegate*(WebKitWebView*)>& router() {
    static std::function<WebViewDelegate*(WebKitWebView*)> delegateOf;
    return delegateOf;
}

void downloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    auto made = std::make_shared<GtkDownload>(download);
    guardGlibCallback("download started", [&] {
        WebKitWebView* view = webkit_download_get_web_view(download);
        WebViewDelegate* delegate = view && router() ? router()(view) : nullptr;
        if (delegate) {
            delegate->downloadStarted(made);
        } else {
            made->cancel();
        }
    });
}

const char* orEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

GtkDownload::GtkDownload(WebKitDownload* download)
    : download_(GObjectPtr<WebKitDownload>::retain(download)) {}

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
