#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitResponsePolicyDecision WebKitResponsePolicyDecision;

namespace vx {

// A download the engine started, held until the download center is done with it. Main thread.
class GtkDownload final : public Download {
public:
    explicit GtkDownload(WebKitDownload* download);
    ~GtkDownload() override;
    GtkDownload(const GtkDownload&) = delete;
    GtkDownload& operator=(const GtkDownload&) = delete;

    std::string url() const override;
    void cancel() override;
    void setEvents(DownloadEvents events) override;

    WebKitDownload* webkitDownload() const { return download_.get(); }

    // Hands every download of the default network session to the delegate of the web view it
    // belongs to, found by `delegateOf`; a download of no such web view goes to the untracked
    // handler, or is cancelled without one. Connects once; later calls change nothing.
    static void routeDownloads(std::function<WebViewDelegate*(WebKitWebView*)> delegateOf);
    // Where downloads of no web view of ours go; replaces the earlier handler.
    static void routeUntracked(std::function<void(std::shared_ptr<Download>)> handler);
    // What a response decision says of the response, for WebViewDelegate::decideResponse. Its
    // suggested file name is the attachment's, else the last segment of the response's address.
    static NavigationResponse responseOf(WebKitResponsePolicyDecision* decision);
    // Why a download the engine reports finished is not whole: fewer bytes arrived than its
    // response announced (a server that closes its connection early, as an HTTP/1.0 one does,
    // ends the body without an error). Its file is removed, as the engine removes a failed
    // download's. None for a whole download.
    static std::optional<std::string> cutShort(WebKitDownload* download);

private:
    struct Signals;

    GObjectPtr<WebKitDownload> download_;
    DownloadEvents events_;
    bool connected_ = false;
    // Reported failed; the engine's "finished" that follows is passed on as it stands.
    bool failed_ = false;
};

}  // namespace vx
