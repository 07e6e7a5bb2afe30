#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/BrowserSites.h"
#include "core/Json.h"
#include "core/MainQueue.h"
#include "core/Reply.h"
#include "platform/BrowserView.h"
#include "platform/WebView.h"
#include "webhost/Browser.h"

namespace vx {

struct AppContext;
class BrowserTab;
class OrbBridge;
class PageSpeech;
class WebViewController;

// The in-app browser of one window: its tabs, kept in the settings and reopened, shown over the
// host's page in the same window. Made on the host's first opening and kept by the host until
// the window goes. Main thread only.
class BrowserViewController final : public Browser,
                                    public BrowserViewDelegate,
                                    public std::enable_shared_from_this<BrowserViewController> {
    struct Token {
        explicit Token() = default;
    };

public:
    // The absolute addresses of the open web tabs, in strip order, and the current one's
    // position among them.
    static constexpr const char* kTabsKey = "vx.browser.tabs";
    static constexpr const char* kCurrentKey = "vx.browser.current";
    static constexpr std::size_t kRestoredTabsLimit = 20;
    static constexpr double kLoadTimeoutSeconds = 60;
    static constexpr double kFocusAddressDelaySeconds = 0.2;
    static constexpr double kToastSeconds = 2.4;
    // The tabs are written at most this long after a change, and when the browser leaves or goes.
    static constexpr double kSaveDelaySeconds = 1.0;
    static constexpr double kZoomStep = 0.1;
    static constexpr double kZoomMin = 0.3;
    static constexpr double kZoomMax = 3.0;
    static constexpr const char* kDefaultPrintTitle = "Web page";

    // The key commands' actions, as keyCommand reports them.
    static constexpr const char* kFocusAddress = "kFocusAddress";
    static constexpr const char* kNewTab = "kNewTab";
    static constexpr const char* kCloseTab = "kCloseTab";
    static constexpr const char* kReload = "kReload";
    static constexpr const char* kBack = "kBack";
    static constexpr const char* kForward = "kForward";
    static constexpr const char* kNextTab = "kNextTab";
    static constexpr const char* kPrevTab = "kPrevTab";
    static constexpr const char* kZoomIn = "kZoomIn";
    static constexpr const char* kZoomOut = "kZoomOut";
    static constexpr const char* kZoomReset = "kZoomReset";
    static constexpr const char* kEscape = "kEscape";

    static constexpr const char* kClosePanelsScript = "window.vxOrb && window.vxOrb.closePanels()";
    static constexpr const char* kOrbCommandScript =
        "window.vxOrb ? (window.vxOrb.command(), true) : false";
    static constexpr const char* kExitFullscreenScript =
        "window.__vxExitFullscreen && window.__vxExitFullscreen()";

    struct Options {
        // The key commands, as this desktop writes them.
        std::vector<BrowserViewConfiguration::KeyCommand> keys;
        // Ends a listening of the Orb for commands without another voice event; may be empty.
        std::function<void()> silenceVoice;
        // The Orb's native side, which the tabs' Orb shares with the suite pages (its listening
        // above all); none: the tabs' Orb acts answer as for a closing window. Outlives the
        // browser.
        OrbBridge* orb = nullptr;
    };

    // The answers of the tabs' "orb" bridge.
    static constexpr const char* kBadMessageError = "Bad message";
    static constexpr const char* kUnknownCallError = "Unknown call";
    static constexpr const char* kUnknownBrowserCallError = "Unknown browser call";
    static constexpr const char* kNotAllowedError = "Not allowed";
    static constexpr const char* kNoTabError = "There's no tab ";
    static constexpr const char* kNothingToDownloadError = "Nothing to download";
    static constexpr const char* kWindowClosingError = "The window is closing";
    static constexpr const char* kBrowserClosedError = "The browser is closed";
    static constexpr const char* kDownloadingToast = "Downloading…";
    static constexpr double kOpenPickerDelaySeconds = 0.4;
    // Pictures fetched for the Orb: 20 MiB is already too big.
    static constexpr double kPictureTimeoutSeconds = 25;
    static constexpr std::size_t kPictureMaxBytes = 20 * 1024 * 1024 - 1;

    static std::shared_ptr<BrowserViewController> create(AppContext& context,
                                                         std::weak_ptr<WebViewController> host,
                                                         Options options);
    BrowserViewController(Token, AppContext& context, std::weak_ptr<WebViewController> host,
                          Options options);
    ~BrowserViewController() override;
    BrowserViewController(const BrowserViewController&) = delete;
    BrowserViewController& operator=(const BrowserViewController&) = delete;

    // --- Browser ------------------------------------------------------------------------------
    void open(const std::string& url, const std::optional<std::string>& query, bool newTab,
              bool skipHandOver) override;
    bool isShown() const override { return shown_; }
    WebView* currentTabWebView() const override;
    std::vector<WebView*> tabWebViews() const override;
    void openOrFocus(const std::string& url) override;
    void toast(const std::string& text) override;
    void leave() override;
    bool handleMenuAction(std::string_view action) override;

    // --- Tabs -----------------------------------------------------------------------------------
    // Turns typed text into an address and loads it in the current tab or a new one;
    // `skipHandOver` as for BrowserTab::skipHandOverOnce.
    void openInput(const std::string& text, bool newTab, bool skipHandOver = false);
    // Adds, selects and loads a tab: `url`, else the new-tab page with the address focused.
    WebView& openTab(const std::optional<std::string>& url, bool skipHandOver = false);
    // Adds and selects the tab of a page that `opener` opened; the engine loads it.
    WebView& openPopUpTab(const WebView& opener);
    void selectTab(const BrowserTab& tab);
    void closeTab(const BrowserTab& tab);
    // Selects the next (+1) or previous (-1) tab, wrapping around.
    void cycleTab(int by);
    const std::vector<std::shared_ptr<BrowserTab>>& tabs() const { return tabs_; }
    const BrowserTab* current() const { return current_.get(); }
    // The focus goes to the address field, its text selected, a moment later.
    void focusAddress();
    // The current page takes the keyboard focus at once, instead of the address field.
    void focusPage();
    // The current page's own full screen ends.
    void exitPageFullscreen();
    // The page of `sender` (none: the current one) entered or left its own full screen.
    void pageFullscreenChanged(const WebView* sender, bool on);
    bool isPageFull() const { return pageFull_; }
    const std::string& printTitle() const { return printTitle_; }
    // Prints the current page under its name.
    void printPage();
    // Leaves the browser, and the host loads an app page.
    void leaveForHost(const std::string& page);
    // Answers a message of `tab`'s Orb, exactly once (see BrowserViewControllerOrb.cpp).
    void handleOrbCall(BrowserTab& tab, const Json& body, Reply reply);
    // Hands a voice event to the Orb of `page`.
    static void deliverVoiceResult(const Json& event, WebView& page);
    // --- The Library (BrowserViewControllerCapture.cpp) ------------------------------------------
    // Saves `url`, a link that `page` offered, as a Library link; then the toast.
    void saveLinkToLibrary(const std::string& url, const WebView& page);
    // The current tab's visible area on the clipboard and in the Library; replies its id.
    void takeScreenshot(const std::string& topic, Reply reply);
    // A document of the suite made of a clipping, opened in the editor; replies "ok".
    void makeClippingDoc(const Json& body, Reply reply);

    // The zoom of the current page after `action` (kZoomIn, kZoomOut, kZoomReset) from `zoom`.
    static double zoomAfter(std::string_view action, double zoom);

    // --- BrowserViewDelegate ------------------------------------------------------------------
    void buttonTapped(BrowserButton button) override;
    void addressActivated(const std::string& text) override;
    void addressEditingEnded() override;
    void chipTapped(int chip) override;
    void chipCloseTapped(int chip) override;
    void menuEntryChosen(int entry) override;
    void keyCommand(const std::string& action) override;

private:
    // Builds the screen and reopens the saved tabs (or one new-tab page), once.
    void loadView();
    void restoreTabs();
    // Whether a saved address may come back as a tab.
    static bool isRestorable(const std::string& url);
    // Schedules the write of the tabs; flushTabs writes a scheduled one now.
    void saveTabs();
    void flushTabs();
    void writeTabs();
    void updateTab(const BrowserTab& tab);
    void pageChanged(const BrowserTab& tab, PageChange change);
    std::shared_ptr<BrowserTab> tabWithChip(int chip) const;
    // The current tab's page, in the page's world or the Orb's.
    void runInPage(const std::string& script);
    void runInOrbWorld(const std::string& script);
    void togglePanel(const std::string& kind);
    // What each tab's page is built with: the Orb, the page's full screen and speech, bound to
    // `tab`.
    WebViewConfiguration tabConfiguration(const std::shared_ptr<BrowserTab>& tab);
    // Makes a tab whose page `opener` opened (none: a page of its own), appends and selects it.
    BrowserTab& addTab(const WebView* opener, bool skipHandOver);
    std::shared_ptr<BrowserTab> makeTab();
    // Loads a reopened tab's address once it has stayed in front to the end of this turn.
    void loadWhenShown(const std::shared_ptr<BrowserTab>& tab);
    // The page of `tab`, reporting its changes to the browser.
    std::unique_ptr<WebView> makePage(const std::shared_ptr<BrowserTab>& tab,
                                      const WebView* opener);
    void handleBrowserCall(const std::string& act, const Json& body, Reply reply);
    void handleOrbAct(BrowserTab& tab, const std::string& act, const Json& body, Reply reply);
    void selectTabNumber(const Json& body, Reply& reply);
    Json tabInfo(std::size_t index, const BrowserTab& tab) const;
    void download(const Json& body, Reply& reply);
    void fetchPicture(const std::string& url, Reply reply);
    void saveScreenshot(const PagePicture& picture, const WebView& page, const std::string& topic,
                        Reply reply);

    AppContext& context_;
    std::weak_ptr<WebViewController> host_;
    Options options_;
    BrowserSites sites_;
    std::unique_ptr<BrowserView> view_;
    std::vector<std::shared_ptr<BrowserTab>> tabs_;
    std::shared_ptr<BrowserTab> current_;
    const WebView* shownPage_ = nullptr;
    std::string printTitle_ = kDefaultPrintTitle;
    bool shown_ = false;
    bool pageFull_ = false;
    MainQueue::TimerId toastTimer_ = 0;
    MainQueue::TimerId focusTimer_ = 0;
    // The tabs' speech recognition; none without the Orb.
    std::shared_ptr<PageSpeech> speech_;
    MainQueue::TimerId saveTimer_ = 0;
};

}  // namespace vx
