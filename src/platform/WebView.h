#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "core/Reply.h"
#include "core/Result.h"
#include "platform/Authentication.h"
#include "platform/Download.h"
#include "platform/PagePicture.h"
#include "platform/SchemeTask.h"

namespace vx {

class WebView;

// The frame a script message came from, as the engine saw it; page code cannot write these.
struct FrameInfo {
    bool isMainFrame = true;
    std::string url;     // the frame's document URL
    std::string origin;  // the frame's security origin, e.g. "vxoffice://app" or "null"
    // The frame was in a user activation (a click or key press moments before) when it posted.
    bool userActivation = false;
};

struct ScriptMessage {
    Json body;
    FrameInfo frame;
};

// Receives a page's message and answers it through the reply (main thread).
using MessageHandler = std::function<void(ScriptMessage message, Reply reply)>;

enum class InjectionTime { documentStart, documentEnd };
enum class InjectedFrames { all, topOnly };

struct UserScript {
    std::string source;
    InjectionTime time = InjectionTime::documentStart;
    InjectedFrames frames = InjectedFrames::all;
    std::string world;  // empty: the page's own world
};

struct NamedMessageHandler {
    std::string name;   // pages post to window.webkit.messageHandlers[name]
    std::string world;  // empty: the page's own world
    MessageHandler handler;
};

struct NavigationAction {
    std::string url;
    // Whether it loads the main frame's document; none when the engine does not say (a
    // navigation's response does: NavigationResponse::isMainFrameMainResource).
    std::optional<bool> isMainFrame;
    bool opensNewWindow = false;  // a link or script that targets a new window
    // The user's press of a key or button that started it, numbered per web view in the order
    // of the presses; none when the engine says no user started it (a script or a frame on its
    // own). Several navigations of one press carry the same number.
    std::optional<std::uint64_t> userGesture;
};

enum class NavigationPolicy { allow, cancel };

// A response on its way to a page, before the page shows it.
struct NavigationResponse {
    std::string url;
    // The main frame's own document, not a sub-frame's or a resource's.
    bool isMainFrameMainResource = true;
    std::string mimeType;
    // Whether the engine can show this MIME type.
    bool mimeTypeSupported = true;
    // The "Content-Disposition" header of an HTTP response; none without one.
    std::optional<std::string> contentDisposition;
    // The file name the server or the address suggests; empty when none.
    std::string suggestedFileName;
};

// Why a load did not finish.
struct LoadFailure {
    enum class Kind {
        stopped,  // stopped by the user or a newer load, or turned into a download
        offline,  // the desktop has no network
        other,
    };
    Kind kind = Kind::other;
    std::string description;  // the engine's own words
};

// engineDefault: shown when the engine can show it, else dropped. ignore: dropped, the page keeps
// what it shows.
enum class ResponsePolicy { engineDefault, allow, download, ignore };

// An entry that a page's owner puts in the page's context menu.
struct PageMenuEntry {
    std::string title;
    std::function<void()> chosen;
};

// What a web view asks of its owner. Called on the main thread while the web view lives.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual NavigationPolicy decidePolicy(const NavigationAction&) {
        return NavigationPolicy::allow;
    }
    virtual ResponsePolicy decideResponse(const NavigationResponse&) {
        return ResponsePolicy::engineDefault;
    }
    // A download this web view's page started, or a response it was told to download.
    virtual void downloadStarted(std::shared_ptr<Download> download) { download->cancel(); }
    // A site asks for a user name and password; the owner answers it, now or later.
    virtual void authenticate(std::shared_ptr<AuthenticationChallenge> challenge) {
        challenge->cancel();
    }
    // The page has committed a navigation: a new document takes the old one's place.
    virtual void didCommitNavigation() {}
    virtual void didFinishNavigation() {}
    // A load of the main frame failed; the page keeps what it showed.
    virtual void didFailNavigation(const LoadFailure& /*failure*/) {}
    virtual void contentProcessDidTerminate() {}
    // The page asked to close its window (window.close()); the engine has allowed it.
    virtual void closeRequested() {}
    // A page of `opener` asks for a new window (window.open, or a link to a new window that
    // `decidePolicy` allowed). Answers a web view made with `opener` in its configuration, which
    // the engine loads the new window's page into, or none. None by default: the request is
    // decided as a navigation to a new window, whose owner loads it where it wants.
    virtual WebView* createWebView(const NavigationAction& action, const WebView& /*opener*/) {
        decidePolicy(action);
        return nullptr;
    }
    // The entries that come first in the context menu of a link to `url`, before the engine's
    // own; none leaves the engine's menu as it is.
    virtual std::vector<PageMenuEntry> linkMenu(const std::string& /*url*/) { return {}; }
    virtual void runAlert(const std::string& /*message*/, std::function<void()> done) { done(); }
    virtual void runConfirm(const std::string& /*message*/, std::function<void(bool)> done) {
        done(false);
    }
    virtual void runPrompt(const std::string& /*message*/, const std::string& /*defaultText*/,
                           std::function<void(std::optional<std::string>)> done) {
        done(std::nullopt);
    }
};

// What a page shows of itself now, as a browser's bar reads it.
struct PageState {
    std::string title;    // empty before the page names itself
    std::string url;      // empty when nothing has loaded
    double progress = 0;  // estimated, 0 to 1
    bool loading = false;
    bool canGoBack = false;
    bool canGoForward = false;
};

// Which part of the page state has changed.
enum class PageChange { title, url, progress, loading, history };

// Everything a web view is built with; nothing of it changes afterwards.
struct WebViewConfiguration {
    std::shared_ptr<SchemeHandler> schemeHandler;  // serves `vxoffice`; may be empty
    std::vector<NamedMessageHandler> messageHandlers;
    std::vector<UserScript> userScripts;
    WebViewDelegate* delegate = nullptr;  // must outlive the web view
    bool inlineMediaPlayback = true;
    bool scriptsCanOpenWindows = false;
    bool inspectable = true;
    // Two-finger swipes go back and forward in the history.
    bool backForwardGestures = false;
    bool mediaPlaybackNeedsUserGesture = false;
    // Black behind the page instead of the engine's white, before and while it draws.
    bool blackBackground = false;
    // Off for pages whose full screen a script of ours handles inside the window.
    bool fullscreenAllowed = true;
    // Takes the place of the version tail that ends the engine's user agent; empty keeps the
    // engine's own.
    std::string applicationName;
    // The page's first zoom level.
    double zoom = 1;
    // The web view whose page opened this one: the two share one page process and the opener
    // holds a handle to the new page (window.open's answer). Read only while the view is made.
    const WebView* opener = nullptr;
};

// What a script gave: its value as JSON (nothing for undefined or a value JSON cannot express),
// or the engine's error text.
using ScriptResult = Result<std::optional<Json>>;
using ScriptCompletion = std::function<void(ScriptResult result)>;
// A picture of an area of the document, or the engine's error text.
using PictureCompletion = std::function<void(Result<std::shared_ptr<const PagePicture>> result)>;

class WebView {
public:
    virtual ~WebView() = default;

    // Starts loading `url`; a load still unfinished after `timeoutSeconds` is stopped.
    virtual void load(const std::string& url, double timeoutSeconds) = 0;
    virtual void reload() = 0;
    // The URL now shown; empty when nothing has loaded.
    virtual std::string url() const = 0;
    // Scales the page's text and pictures; 1 is the page's own size.
    virtual void setZoom(double level) = 0;
    // The zoom level set last; the configured one before that.
    virtual double zoom() const = 0;
    // Evaluates `script` in the top frame of the page, in `world` (empty: the page's own).
    // `done` runs on the main thread, and not at all once the web view is gone.
    virtual void evaluate(const std::string& script, const std::string& world = {},
                          ScriptCompletion done = nullptr) = 0;
    // Runs `body` as the body of an async function in the top frame of the page's own world,
    // each member of `arguments` (a JSON object) bound to a parameter of its name; `done` gets
    // the value its promise settles to, on the main thread, and not at all once the view is gone.
    virtual void callAsync(const std::string& body, const Json& arguments,
                           ScriptCompletion done) = 0;
    // Takes a picture of `area` of the document (CSS pixels, scrolling ignored) at the screen's
    // scale; what lies outside the document is white. Its time and memory grow with the area,
    // not with the document. The page may scroll meanwhile and is scrolled back after. `done`
    // runs on the main thread, and not at all once the web view is gone.
    virtual void capture(Rect area, PictureCompletion done) = 0;

    // --- What a browser tab needs --------------------------------------------------------------
    // Shows `html` with no base address (the view reads "about:blank").
    virtual void loadHtml(const std::string& html) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void stopLoading() = 0;
    virtual PageState pageState() const = 0;
    // Called on the main thread after a part of the page state has changed; none stops it.
    virtual void setOnPageChanged(std::function<void(PageChange change)> changed) = 0;
    // Offers the page to the desktop's print dialog over its window, under `jobName`.
    virtual void print(const std::string& jobName) = 0;
    // Downloads `url` as this page's own download: it reaches the delegate's downloadStarted.
    virtual void download(const std::string& url) = 0;
};

}  // namespace vx
