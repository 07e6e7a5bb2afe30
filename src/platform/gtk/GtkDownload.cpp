/*
 * Bridges WebKit downloads to the app's Download interface. routeDownloads connects once to the
 * default network session's "download-started" signal. That handler wraps each WebKitDownload in a
 * shared GtkDownload and hands it to the owning view's delegate or to the untracked handler, or
 * cancels it. setEvents then connects the download's own signals to Signals, which forwards
 * destination, progress, finish and failure to the stored DownloadEvents, each inside
 * guardGlibCallback. Before a finish is passed on, cutShort checks whether fewer bytes arrived
 * than were announced, and if so a failure is reported instead.
 */
#include "platform/gtk/GtkDownload.h"

#include <webkit/webkit.h>

#include <filesystem>
#include <system_error>

#include "core/Files.h"
#include "core/Url.h"
#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

// Set once by routeDownloads. downloadStarted calls it to find the delegate of a download's web
// view.
std::function<WebViewDelegate*(WebKitWebView*)>& router() {
    static std::function<WebViewDelegate*(WebKitWebView*)> delegateOf;
    return delegateOf;
}

// Overwritten by every routeUntracked call. While it is empty, downloads of no known view are
// cancelled.
std::function<void(std::shared_ptr<Download>)>& untracked() {
    static std::function<void(std::shared_ptr<Download>)> handler;
    return handler;
}

// Connected with no user data. The routing order is: the delegate of the download's view, else the
// untracked handler, else cancel. A download with no view, or arriving while no router is set,
// skips the delegate step.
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

// Why a download whose body ended before its announced length is no download.
constexpr const char* kCutShortText = "The connection ended before the whole file arrived";

// WebKit getters can return null, and building a std::string from a null pointer is undefined, so
// null becomes an empty string.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

// The length the download's response announced; 0 when it announced none.
guint64 announcedLength(WebKitDownload* download) {
    // A download that has no response yet also yields 0, which cutShort treats as nothing
    // announced.
    WebKitURIResponse* response = webkit_download_get_response(download);
    return response ? webkit_uri_response_get_content_length(response) : 0;
}

}  // namespace

// Each handler is copied before it runs: what it does may end this object.
struct GtkDownload::Signals {
    // Returning TRUE marks the destination as decided here, so later handlers, including WebKit's
    // default, do not run. With no decideDestination event, FALSE leaves the choice to WebKit.
    static gboolean decideDestination(WebKitDownload* download, gchar* suggestedName,
                                      gpointer data) {
        auto decide = static_cast<GtkDownload*>(data)->events_.decideDestination;
        if (!decide) return FALSE;
        guardGlibCallback("download destination", [&] {
            std::string responseURL;
            if (WebKitURIResponse* response = webkit_download_get_response(download)) {
                responseURL = orEmpty(webkit_uri_response_get_uri(response));
            }
            const std::filesystem::path destination =
                decide(orEmpty(suggestedName), responseURL, announcedLength(download));
            // An empty path from the handler cancels the download. Any other path becomes the file
            // WebKit writes.
            if (destination.empty()) {
                webkit_download_cancel(download);
            } else {
                webkit_download_set_destination(download, destination.c_str());
            }
        });
        return TRUE;
    }
    static void finished(WebKitDownload* download, gpointer data) {
        auto& self = *static_cast<GtkDownload*>(data);
        std::optional<std::string> cut;
        // cutShort is skipped once a failure has been reported. When it finds a short body, a
        // failed event replaces the finished one, so finished is never delivered for that
        // download.
        if (!self.failed_) guardGlibCallback("download length", [&] { cut = cutShort(download); });
        if (cut) {
            reportFailure(self, *cut);
            return;
        }
        auto finished = self.events_.finished;
        if (finished) guardGlibCallback("download finished", [&] { finished(); });
    }
    // The unnamed argument is the size of this chunk. The handler is given running totals instead:
    // the bytes received so far and the announced length (0 when none was announced).
    static void receivedData(WebKitDownload* download, guint64, gpointer data) {
        auto progress = static_cast<GtkDownload*>(data)->events_.progress;
        if (!progress) return;
        guardGlibCallback("download progress", [&] {
            progress(webkit_download_get_received_data_length(download), announcedLength(download));
        });
    }
    // A null error, or one with no message, is reported with an empty text.
    static void failed(WebKitDownload*, GError* error, gpointer data) {
        reportFailure(*static_cast<GtkDownload*>(data),
                      error && error->message ? error->message : "");
    }
    static void reportFailure(GtkDownload& self, const std::string& text) {
        // Set before the handler runs, so the "finished" signal that follows skips the cutShort
        // check.
        self.failed_ = true;
        auto failed = self.events_.failed;
        if (failed) guardGlibCallback("download failed", [&] { failed(text); });
    }
};

// Takes its own reference to the WebKitDownload. No signals are connected until setEvents.
GtkDownload::GtkDownload(WebKitDownload* download)
    : download_(GObjectPtr<WebKitDownload>::retain(download)) {}

GtkDownload::~GtkDownload() {
    // Every handler was connected with `this` as its data, so they are all removed here. A later
    // signal would otherwise reach a destroyed object.
    if (connected_) g_signal_handlers_disconnect_by_data(download_.get(), this);
}

// Each call replaces the events, but the four signals are connected only on the first call, so no
// handler is ever connected twice.
void GtkDownload::setEvents(DownloadEvents events) {
    events_ = std::move(events);
    if (connected_) return;
    connected_ = true;
    g_signal_connect(download_.get(), "decide-destination", G_CALLBACK(Signals::decideDestination),
                     this);
    g_signal_connect(download_.get(), "received-data", G_CALLBACK(Signals::receivedData), this);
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
    // The first router wins. Once one is set, a new one is dropped and no second session handler
    // is connected.
    if (router()) return;
    router() = std::move(delegateOf);
    g_signal_connect(webkit_network_session_get_default(), "download-started",
                     G_CALLBACK(downloadStarted), nullptr);
}

// Example: 1000 bytes announced, no Content-Encoding, 600 received, so the destination file is
// removed and kCutShortText is returned. A body with gzip encoding, an announced length of 0, or
// 1000 or more received returns none. An error while removing the file is ignored.
std::optional<std::string> GtkDownload::cutShort(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response) return std::nullopt;
    const guint64 announced = announcedLength(download);
    // An encoded body is announced at its encoded length, and written decoded.
    if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
        const char* encoding = soup_message_headers_get_one(headers, "Content-Encoding");
        if (encoding && asciiLower(encoding) != "identity") return std::nullopt;
    }
    const guint64 received = webkit_download_get_received_data_length(download);
    if (announced == 0 || received >= announced) return std::nullopt;
    if (const char* destination = webkit_download_get_destination(download)) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
    }
    return std::string(kCutShortText);
}

// The two flags are always filled. The address, MIME type, file name and disposition stay empty
// when the decision carries no response.
NavigationResponse GtkDownload::responseOf(WebKitResponsePolicyDecision* decision) {
    NavigationResponse response;
    response.isMainFrameMainResource =
        webkit_response_policy_decision_is_main_frame_main_resource(decision);
    response.mimeTypeSupported = webkit_response_policy_decision_is_mime_type_supported(decision);
    if (WebKitURIResponse* answer = webkit_response_policy_decision_get_response(decision)) {
        response.url = orEmpty(webkit_uri_response_get_uri(answer));
        response.mimeType = orEmpty(webkit_uri_response_get_mime_type(answer));
        response.suggestedFileName = orEmpty(webkit_uri_response_get_suggested_filename(answer));
        // The engine names only an attachment here; anything else goes by its address's name.
        if (response.suggestedFileName.empty())
            response.suggestedFileName = urlFileName(response.url);
        if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(answer)) {
            if (const char* disposition =
                    soup_message_headers_get_one(headers, "Content-Disposition")) {
                // The raw header value is copied as it is, without parsing.
                response.contentDisposition = disposition;
            }
        }
    }
    return response;
}

}  // namespace vx
