#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/OfficeApp.h"
#include "core/Json.h"
#include "core/Reply.h"
#include "platform/FilePicker.h"
#include "platform/ShareSheet.h"
#include "platform/WebView.h"
#include "webhost/DesktopHandoff.h"
#include "webhost/SuiteFileDrag.h"
#include "webhost/PageBlocks.h"
#include "webhost/StatusBarStyle.h"
#include "webhost/UserActivity.h"
#include "webhost/WindowScene.h"

namespace vx {

struct AppContext;
class Browser;
class DocStore;
class LocalScheme;

// The controller of one ordinary window: owns the window's web view and its scheme server, is the
// entry of the page bridge "vx", and opens or focuses windows by document. Always held by a
// std::shared_ptr (see create); everything runs on the main thread.
class WebViewController final : public WebViewDelegate,
                                public std::enable_shared_from_this<WebViewController> {
    // Only create() makes controllers, so every controller is shared and listed.
    struct Token {
        explicit Token() = default;
    };

public:
    static constexpr const char* kStartPage = "index.html";
    static constexpr const char* kBridgeName = "vx";
    static constexpr double kLoadTimeoutSeconds = 60;
    // Time the editor gets to save what it holds before the page goes away.
    static constexpr double kKeepSafeDelaySeconds = 0.35;
    static constexpr const char* kKeepSafeScript = "window.__vxKeepSafe && window.__vxKeepSafe()";
    // The page function of the menu's page commands ("new", "save", ...).
    static constexpr const char* kCommandFunction = "vxCommand";
    static constexpr const char* kBadMessageError = "Bad message";
    static constexpr const char* kUnknownCallError = "Unknown call: ";

    // A controller that will show `startPath`, or the start page when the path is missing or no app
    // path. It is listed in the context's registry; `context` must outlive it.
    static std::shared_ptr<WebViewController> create(AppContext& context,
                                                     std::optional<std::string> startPath);
    WebViewController(Token, AppContext& context, std::string startPath);
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    // Builds the web view with the scheme server, the bridge and the page scripts. Once.
    void loadView();
    // Has the store seed the sample documents, then loads the start page.
    void viewDidLoad();

    // The document the page reported open.
    const std::optional<std::string>& docId() const { return docId_; }
    std::optional<OfficeApp> docApp() const { return docApp_; }
    const std::optional<std::string>& docName() const { return docName_; }
    void setOpenDocument(std::optional<std::string> id, std::optional<OfficeApp> app,
                         std::optional<std::string> name);

    const std::string& startPath() const { return startPath_; }
    // None before loadView.
    WebView* webView() const { return webView_.get(); }
    const std::shared_ptr<LocalScheme>& scheme() const { return scheme_; }
    // This window's documents store.
    const std::shared_ptr<DocStore>& store() const { return store_; }
    AppContext& context() const { return context_; }

    StatusBarStyle statusStyle() const { return statusStyle_; }
    void setStatusStyle(StatusBarStyle style) { statusStyle_ = style; }
    // Hides the window's bars for a page that fills the screen.
    bool immersive() const { return immersive_; }
    void setImmersive(bool on) { immersive_ = on; }

    // The scene the window belongs to; none once the window is gone.
    std::shared_ptr<WindowScene> scene() const { return scene_.lock(); }
    void setScene(std::weak_ptr<WindowScene> scene) { scene_ = std::move(scene); }

    // The app of the page shown now, from the web view's URL; none for the start page.
    std::optional<OfficeApp> currentApp() const;
    // Navigates to a page path; with a document open, gives the editor time to save first.
    void load(const std::string& path);
    // Loads a page path at once.
    void loadPage(const std::string& path);
    // Evaluates a script in the page; nothing without a web view.
    void runScript(const std::string& script);
    // Starts a new document of `kind`: in this page when it shows that app, else in a new window
    // when a document is open here, else in this window.
    void newDocument(OfficeApp kind);
    // Hands a menu editing key (one lower-case letter) to the page's key bridge.
    void sendKey(char key, bool shift);
    // What reopens this window as it is now.
    UserActivity restorationActivity() const;

    // The page bridge: every message is answered exactly once through `reply`.
    void handleMessage(ScriptMessage message, Reply reply);

    // --- Services of other parts, reached through the context ---------------------------------
    // Opens `url` (or searches for `query`) in this window's in-app browser (see BrowserOpener).
    void openBrowser(const std::string& url, const std::optional<std::string>& query, bool newTab,
                     bool skipHandOver = false);
    // This window's in-app browser, once opened; kept until the window goes.
    Browser* browser() const { return browser_.get(); }
    void setBrowser(std::shared_ptr<Browser> browser) { browser_ = std::move(browser); }
    // The floating panels of this window: a panel request, and the AI assistant's panel.
    void handlePanel(const Json& request);
    void showAssistant(const Json& request);
    // Brings the shown floating panels above a browser presented after them.
    void raisePanels();
    // The drag of suite files this window's page has under way; its drops on the panels' site
    // pages are taken only while it lasts.
    const SuiteFileDrag& fileDrag() const { return fileDrag_; }
    void beginFileDrag(const std::string& token) { fileDrag_.begin(token); }
    // The page's drag named `token` ended: once the drops the panels' site pages reported of it
    // have arrived, it is over, and `reply` gets "ok".
    void endFileDrag(const std::string& token, Reply reply);
    // The web blocks over this page; none before the page's first "web" call makes them.
    const std::shared_ptr<PageBlocks>& webBlocks() const { return webBlocks_; }
    void setWebBlocks(std::shared_ptr<PageBlocks> blocks) { webBlocks_ = std::move(blocks); }

    // --- Calling page functions ---------------------------------------------------------------
    static constexpr const char* kVoiceEventFunction = "vxOrbVoice";
    // Calls the page function `name` with `argument`: in the Orb's world of the browser's current
    // tab while the browser is shown (nothing when it has no tab), else in this page.
    void callWindowFunction(std::string_view name, const Json& argument);
    // Hands one event of a listening to the page's vxOrbVoice.
    void sendVoiceEvent(const Json& event);
    // The desktop window this controller is shown in; none once its scene is gone.
    Window* currentWindow() const;

    // --- Navigation policy and page panels (WebViewControllerNavigation.cpp) -----------------
    NavigationPolicy decidePolicy(const NavigationAction& action) override;
    // A new document of the page: the web blocks the old one placed go.
    void didCommitNavigation() override;
    void didFinishNavigation() override;
    // Reloads the page, or loads the start page when nothing had loaded.
    void contentProcessDidTerminate() override;
    // The page's panels, as dialogs over the window; without a window they answer at once.
    void runAlert(const std::string& message, std::function<void()> done) override;
    void runConfirm(const std::string& message, std::function<void(bool)> done) override;
    void runPrompt(const std::string& message, const std::string& defaultText,
                   std::function<void(std::optional<std::string>)> done) override;
    // Set once the first navigation has finished, and kept.
    bool pageLoaded() const { return pageLoaded_; }

    // --- Files opened from outside (WebViewControllerIncoming.cpp) ---------------------------
    static constexpr const char* kIncomingScript = "window.vxIncoming && window.vxIncoming()";
    static constexpr const char* kVideoActivateScript =
        "window.vxOnActivate && window.vxOnActivate()";
    static constexpr const char* kFormatsAlertScript =
        "alert('VX Office opens Lumra pages (.vxl), Word (.docx), Excel (.xlsx, .csv), PowerPoint "
        "(.pptx), PDF and text files (.txt, .rtf, .md, .json, .xml, .html). For an older .doc, "
        ".xls or .ppt file, save it in the newer format first.')";
    static constexpr const char* kOpenPickerTitle = "Open";

    // Sends videos to the video library and copies every other file an app opens into the
    // incoming folder, then brings that app's page up; the source files are left as they are.
    void openIncoming(const std::vector<std::filesystem::path>& files);
    // Shows the file chooser for the files the suite opens, unless this window already shows a
    // dialog or chooser; the chosen files go to openIncoming.
    void presentOpenPicker();
    // After videos of an import were stored: shows them in the video page.
    void videoImportFinished(const std::vector<Json>& videos);
    // True while something is up over this window: a page panel, a chooser, a share sheet, or
    // what a service counts with presentationBegan.
    bool isPresenting() const {
        return openPickerShown_ || panelsShown_ > 0 || pickerReply_.pending();
    }
    // A service shows something over this window (a chooser, a player): isPresenting counts it
    // until presentationEnded.
    void presentationBegan() { ++panelsShown_; }
    void presentationEnded() {
        if (panelsShown_ > 0) --panelsShown_;
    }

    // --- Export and share (WebViewControllerExport.cpp) ----------------------------------------
    static constexpr const char* kSharedAnswer = "shared";
    static constexpr const char* kShareCancelledAnswer = "cancelled";
    static constexpr const char* kSavedAnswer = "saved";
    // A save the user cancelled, or one a newer save took over.
    static constexpr const char* kSaveCancelledAnswer = "";
    static constexpr const char* kCouldNotSaveError = "Could not save: ";
    static constexpr const char* kExportPickerTitle = "Save";
    static constexpr ShareAnchor kShareAnchor{120, 24};

    // Offers `file` to the applications that take it, over this window, and answers `reply`
    // once: "shared", "cancelled" (also without a window), or the desktop's error.
    void shareFile(const std::filesystem::path& file, Reply reply);
    // Lets the user choose where `file` goes, suggesting its name, and copies it there. Answers
    // "saved" once the copy is in place, the error "Could not save: " and why when it is not (what
    // was at that place stays whole), or "" when the user cancels, the window goes, or a newer
    // export takes over; that newer one takes this window's chooser away.
    void exportFile(const std::filesystem::path& file, Reply reply);
    // True while a save chooser of this window waits for the user.
    bool isExporting() const { return pickerReply_.pending(); }

    // The live controller that shows the document `docKey` in a window that still has its scene.
    static std::shared_ptr<WebViewController> controller(const AppContext& context,
                                                         const std::string& docKey);
    // Brings forward the window that shows `docKey`, or asks for a new window on `path`.
    static void openWindow(AppContext& context, const std::string& path,
                           const std::optional<std::string>& docKey,
                           std::weak_ptr<WindowScene> from);

    // A page path the controller may load: the start page, or an app's index.html or editor.html,
    // followed by anything.
    static bool isAppPath(std::string_view path);
    static std::string editorPath(OfficeApp app, const std::string& id);
    // The key that finds an open document across windows: raw value, ":", id.
    static std::string docKey(std::optional<OfficeApp> app, const std::string& id);

private:
    // Wraps the completion of something shown over the window so that isPresenting counts it
    // until it is answered.
    template <typename... Answer>
    std::function<void(Answer...)> countedWhileShown(std::function<void(Answer...)> done) {
        ++panelsShown_;
        return [controller = weak_from_this(), done = std::move(done)](Answer... answer) {
            if (auto self = controller.lock()) self->presentationEnded();
            done(std::move(answer)...);
        };
    }
    // After the copies of an import are made: records them and brings the target app's page up,
    // or shows the formats alert when nothing was copied for an app.
    void openCopiedFiles(std::optional<OfficeApp> targetApp, std::vector<Json> records);
    // The save chooser `picker` answered.
    void exportLocationChosen(std::uint64_t picker, const std::filesystem::path& file,
                              std::optional<std::filesystem::path> chosen);

    AppContext& context_;
    std::optional<std::string> docId_;
    std::optional<OfficeApp> docApp_;
    std::optional<std::string> docName_;
    const std::string startPath_;
    std::unique_ptr<WebView> webView_;
    const std::shared_ptr<LocalScheme> scheme_;
    const std::shared_ptr<DocStore> store_;
    StatusBarStyle statusStyle_ = StatusBarStyle::lightContent;
    bool immersive_ = false;
    DesktopHandoff desktopHandoff_;
    SuiteFileDrag fileDrag_;
    std::weak_ptr<WindowScene> scene_;
    bool pageLoaded_ = false;
    bool openPickerShown_ = false;
    int panelsShown_ = 0;
    // The reply of the save chooser shown now, the chooser's number and what takes it away.
    Reply pickerReply_;
    std::uint64_t exportPicker_ = 0;
    FilePicker::Dismiss dismissExportPicker_;
    // Before the browser, after the web view: the blocks lie over the page.
    std::shared_ptr<PageBlocks> webBlocks_;
    // Last, so that it goes first: its tabs' pages before this controller's own.
    std::shared_ptr<Browser> browser_;
};

}  // namespace vx
