#pragma once

#include <functional>
#include <memory>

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

    std::string url() const override;
    void cancel() override;

    WebKitDownload* webkitDownload() const { return download_.get(); }

    // Hands every download of the default network session to the delegate of the web view it
    // belongs to, found by `delegateOf`; a download of no such web view is cancelled. Connects
    // once; later calls change nothing.
    static void routeDownloads(std::function<WebViewDelegate*(WebKitWebView*)> delegateOf);
    // What a response decision says of the response, for WebViewDelegate::decideResponse.
    static NavigationResponse responseOf(WebKitResponsePolicyDecision* decision);

private:
    GObjectPtr<WebKitDownload> download_;
};

}  // namespace vx
