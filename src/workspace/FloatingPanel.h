#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/UserAgent.h"
#include "platform/PanelView.h"
#include "platform/WebView.h"
#include "workspace/PanelGeometry.h"
#include "workspace/PanelKind.h"
#include "workspace/PanelPageChecks.h"
#include "workspace/PanelSite.h"
#include "workspace/SiteViewDelegate.h"

namespace vx {

class FloatingLayer;
class Platform;
class Settings;
class WebViewController;

// The small window-in-a-window that shows the sites of one kind over a VX Office window: it
// floats in the window's floating layer, can be dragged, resized and made to fill the layer,
// remembers its site and frame per kind, and hides instead of closing. Held by a shared_ptr;
// main thread only.
class FloatingPanel final : public PanelViewDelegate,
                            public std::enable_shared_from_this<FloatingPanel> {
public:
    // What a panel is built from besides the platform: its widget and its sites' pages.
    struct Parts {
        std::function<std::unique_ptr<PanelView>(const PanelViewConfiguration&, PanelViewDelegate&)>
            makeView;
        std::function<std::unique_ptr<WebView>(WebViewConfiguration)> makeSiteView;
        // Adds what else a site page carries (its navigation policy as the delegate, page
        // scripts and their handlers) to the configuration of a page of `panel`; may be empty.
        std::function<void(WebViewConfiguration&, const std::weak_ptr<FloatingPanel>& panel)>
            addSiteContent;
        // The navigation policy of one site page of a window's panel; it outlives the page. May
        // be empty (the engine's defaults).
        std::function<std::unique_ptr<WebViewDelegate>(std::weak_ptr<WebViewController> host,
                                                       SiteViewDelegate::Hooks hooks)>
            makeSiteDelegate;
    };

    static constexpr std::size_t kQuestionLimit = 6000;
    static constexpr double kLoadTimeoutSeconds = 60;
    static constexpr const char* kExitPageFullscreenScript =
        "window.__vxExitFullscreen && window.__vxExitFullscreen()";
    // Asks the window's suite page for the files behind the keys of a drag it started.
    static constexpr const char* kFilesExportCall =
        "return window.vxFilesExport ? await window.vxFilesExport(keys) : []";

    // Bar buttons, as the widget reports them.
    static constexpr std::string_view kFillButton = "fill";
    static constexpr std::string_view kOpenInDefaultBrowserButton = "openInDefaultBrowser";
    static constexpr std::string_view kZoomOutButton = "zoomOut";
    static constexpr std::string_view kZoomInButton = "zoomIn";
    static constexpr std::string_view kOpenInBrowserButton = "openInBrowser";
    static constexpr std::string_view kCloseButton = "close";
    // Only by key.
    static constexpr std::string_view kZoomResetButton = "zoomReset";
    static constexpr const char* kFillIcon = "view-fullscreen-symbolic";
    static constexpr const char* kUnfillIcon = "view-restore-symbolic";

    // Builds the widget (no page yet) and reads the remembered site.
    FloatingPanel(PanelKind kind, std::weak_ptr<WebViewController> host, Platform& platform,
                  Settings& settings, Parts parts);
    ~FloatingPanel() override;
    FloatingPanel(const FloatingPanel&) = delete;
    FloatingPanel& operator=(const FloatingPanel&) = delete;

    // The widget's bar: the picker's names and the kind's buttons.
    static PanelViewConfiguration viewConfiguration(PanelKind kind,
                                                    const std::vector<PanelSite>& sites);
    // "vx.panel.<kind>.site" and "vx.panel.<kind>.frame".
    static std::string siteKey(PanelKind kind);
    static std::string frameKey(PanelKind kind);
    // How every site page is made, before the policy and page scripts join it.
    static WebViewConfiguration siteViewConfiguration(double zoom);

    static constexpr const char* kApplicationName = kUserAgentSuffix;
    static constexpr double kMinZoom = 0.6;
    static constexpr double kMaxZoom = 2.5;

    PanelKind kind() const { return kind_; }
    const std::vector<PanelSite>& list() const { return list_; }
    int current() const { return current_; }
    bool isFull() const { return isFull_; }
    bool isPageFull() const { return pageFull_; }
    // In a window's layer and not hidden.
    bool isShown() const;
    // The frame now, in the layer's coordinates.
    Rect frame() const { return view_->frame(); }

    // Places (on first show in a window), unhides and raises the panel, selects `site` (else
    // the current one) and asks `question` when the site takes questions. Nothing once the host
    // or its window is gone.
    void show(std::optional<int> site, const std::optional<std::string>& question);
    // Leaves page full screen and filling, then hides; pages stay loaded.
    void hide();
    // Brings a shown panel above the others in its layer; nothing for a hidden one.
    void raise();
    // Keeps `hold` until every drop its site pages reported before now has arrived here: a page
    // takes a script after the messages it sent before it.
    void holdUntilDropsDelivered(const std::shared_ptr<void>& hold);
    // Fills the layer, or returns to the floating frame; the filled frame is never saved.
    void setFull(bool on);
    void saveFrame();
    // The remembered frame when usable in `safe`, else the kind's default.
    Rect initialFrame(Rect safe) const;
    // Makes site `index` the shown one and remembers it.
    void select(int index);
    // The site page asked for (or left) its own full screen.
    void pageFullscreenChanged(bool on);
    // The page of site `index`, made and loaded on first use.
    WebView& web(int index);
    // Suite files were dropped on the page of site `index` at (x, y): when the keys are those
    // of the drag the window's suite page has under way, that page is asked for them, and what
    // it gives goes to the site's page (putFiles). Keys of any other drag get nothing.
    void requestFiles(int index, const std::vector<std::string>& keys, double x, double y);
    // Hands file records ({name, mime, b64}) to the page of site `index` as a drop at (x, y).
    void putFiles(int index, const Json& files, double x, double y);
    // The checks of the shown page and their banner.
    PanelPageChecks& checks() { return *checks_; }

    // "vx.panel.<kind>.zoom.<site name>".
    std::string zoomKey(int index) const;
    // The stored zoom of site `index` when between 0.5 and 3; none otherwise.
    std::optional<double> storedZoom(int index) const;
    // The current site's zoom, to a tenth within 0.6 to 2.5; stored also before its page exists.
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();

    // PanelViewDelegate
    void dragBegan() override;
    void dragMoved(double dx, double dy) override;
    void dragEnded(bool cancelled) override;
    void resizeBegan(int grip) override;
    void resizeMoved(int grip, double dx, double dy) override;
    void resizeEnded(int grip, bool cancelled) override;
    void picked(int index) override;
    void buttonTapped(std::string_view button) override;

private:
    // The layer of the host's window; none once either is gone.
    FloatingLayer* container() const;
    // The layer that holds the panel now; none before the first show.
    FloatingLayer* heldBy() const;
    // The address of the page shown now, else the current site's start address.
    std::string currentAddress() const;
    void openInBrowser();
    void openInDefaultBrowser();

    const PanelKind kind_;
    const std::vector<PanelSite> list_;
    const std::weak_ptr<WebViewController> host_;
    Platform& platform_;
    Settings& settings_;
    const Parts parts_;
    std::unique_ptr<PanelView> view_;
    std::shared_ptr<PanelPageChecks> checks_;
    // Declared before the pages, so that each outlives its page.
    std::map<int, std::unique_ptr<WebViewDelegate>> delegates_;
    std::map<int, std::unique_ptr<WebView>> webs_;
    int current_ = 0;
    bool isFull_ = false;
    Rect frameBeforeFull_;
    bool pageFull_ = false;
    bool fullBeforePage_ = false;
    // The frame when the drag or resize began; none while none runs.
    std::optional<Rect> start_;
};

}  // namespace vx
