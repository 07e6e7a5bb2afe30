#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MainQueue.h"
#include "core/WorkQueue.h"
#include "platform/AppLauncher.h"
#include "platform/BrowserView.h"
#include "platform/Dialogs.h"
#include "platform/Download.h"
#include "platform/FilePicker.h"
#include "platform/HttpClient.h"
#include "platform/Logger.h"
#include "platform/PassThroughView.h"
#include "platform/Pasteboard.h"
#include "platform/ShareSheet.h"
#include "platform/WebView.h"
#include "platform/WebsiteData.h"
#include "platform/Window.h"

namespace vx {

// What the components get of the desktop: queues, time, windows and web views, and the log.
class Platform {
public:
    virtual ~Platform() = default;

    virtual MainQueue& mainQueue() = 0;
    virtual Clock& clock() = 0;
    // A pool for background file work.
    virtual WorkQueue& backgroundQueue() = 0;

    virtual std::unique_ptr<WebView> makeWebView(WebViewConfiguration configuration) = 0;
    virtual std::unique_ptr<Window> makeWindow() = 0;
    // The geometry of every monitor of the desktop (window coordinates, see Screen::bounds), in
    // the desktop's order: the primary monitor first.
    virtual std::vector<Rect> monitors() = 0;
    // A layer for web views over a page's web view (the web blocks').
    virtual std::unique_ptr<PassThroughView> makePassThroughView() = 0;
    // The in-app browser's screen; `delegate` must outlive it.
    virtual std::unique_ptr<BrowserView> makeBrowserView(BrowserViewConfiguration configuration,
                                                         BrowserViewDelegate& delegate) = 0;

    // Hands an address to the desktop's default application, without waiting for it. Only http,
    // https, mailto and tel addresses go out; anything else (file above all) is dropped.
    virtual void openURI(const std::string& uri) = 0;

    // Message dialogs and the file chooser, shown over a window.
    virtual Dialogs& dialogs() = 0;
    virtual FilePicker& filePicker() = 0;
    // The clipboard and the paste command.
    virtual Pasteboard& pasteboard() = 0;
    // Hands a file to another application the user picks.
    virtual ShareSheet& shareSheet() = 0;
    // Requests to servers on the network.
    virtual HttpClient& httpClient() = 0;
    // The stored data of the sites the web views show.
    virtual WebsiteData& websiteData() = 0;
    // Opens addresses of the program's own choosing in other applications.
    virtual AppLauncher& appLauncher() = 0;
    // Where the downloads that no web view of ours started go (the engine cancels them until
    // this is set); replaces the earlier handler.
    virtual void routeUntrackedDownloads(
        std::function<void(std::shared_ptr<Download>)> handler) = 0;

    // Where components report: console lines and warnings.
    virtual Logger& logger() = 0;
};

}  // namespace vx
