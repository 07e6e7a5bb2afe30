/*
 * Shows the sites of one kind in web views created on demand, inside a widget placed in the host
 * window's floating layer. The constructor builds the widget and reads the remembered site index.
 * show adds the widget to the layer on first use and selects a site. select shows the page that
 * web makes, and web wires navigation hooks, page fullscreen and file drops to the panel through
 * weak references. isFull_ (filling the layer) works together with pageFull_ and fullBeforePage_
 * (a page's own full screen): leaving page full screen undoes filling only when the panel was not
 * filled before. Site, frame and per-site zoom are stored in Settings under per-kind keys.
 */
#include "workspace/FloatingPanel.h"

#include <algorithm>
#include <cmath>

#include "core/Graphemes.h"
#include "core/Settings.h"
#include "core/ThreadCheck.h"
#include "core/Url.h"
#include "platform/FloatingLayer.h"
#include "platform/Platform.h"
#include "webhost/WebViewController.h"
#include "workspace/FileDrop.h"
#include "workspace/PageFullscreen.h"

namespace vx {

namespace {

int rememberedSite(const Settings& settings, const std::string& key, std::size_t count) {
    const Json stored = settings.get(key);
    if (!stored.is_number() || count == 0) return 0;
    const double value = stored.get<double>();
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, static_cast<double>(count - 1)));
}

// The result is empty when no site has the WhatsApp name.
std::string whatsAppAddress(const std::vector<PanelSite>& sites) {
    for (const auto& site : sites) {
        if (site.name == PanelPageChecks::kWhatsAppSite) return site.url;
    }
    return {};
}

// Records the suite page gave for a drop: a list of objects, else none.
bool isFileList(const ScriptResult& result) {
    // An empty list counts as no files, so nothing is put on the page.
    if (!result.ok() || !result.value() || !result.value()->is_array()) return false;
    const Json& files = *result.value();
    return !files.empty() && std::all_of(files.begin(), files.end(),
                                         [](const Json& file) { return file.is_object(); });
}

}  // namespace

// Members are initialized in declaration order, so view_ can use parts_ and list_, and current_
// can use list_.size(), only while those stay declared before them.
FloatingPanel::FloatingPanel(PanelKind kind, std::weak_ptr<WebViewController> host,
                             Platform& platform, Settings& settings, Parts parts)
    : kind_(kind),
      list_(PanelSite::sites(kind, settings)),
      host_(std::move(host)),
      platform_(platform),
      settings_(settings),
      parts_(std::move(parts)),
      view_(parts_.makeView(viewConfiguration(kind, list_), *this)),
      current_(rememberedSite(settings, siteKey(kind), list_.size())) {
    view_->selectSite(current_);
    PanelPageChecks::Panel checked;
    checked.kind = kind_;
    // The page is looked up on each call, so this returns nullptr until web has made the current
    // site's page.
    checked.currentPage = [this]() -> WebView* {
        const auto found = webs_.find(current_);
        return found != webs_.end() ? found->second.get() : nullptr;
    };
    checked.whatsAppAddress = whatsAppAddress(list_);
    checked.openInBrowser = [this] { openInDefaultBrowser(); };
    checks_ = std::make_shared<PanelPageChecks>(platform_, settings_, view_->banner(),
                                                std::move(checked));
}

FloatingPanel::~FloatingPanel() {
    // The checks use the widget's banner; the widget goes before the pages it shows.
    checks_.reset();
    view_.reset();
}

PanelViewConfiguration FloatingPanel::viewConfiguration(PanelKind kind,
                                                        const std::vector<PanelSite>& sites) {
    PanelViewConfiguration configuration;
    for (const auto& site : sites) configuration.siteNames.push_back(site.name);
    using Button = PanelViewConfiguration::Button;
    // Watch panels get the fill and default-browser buttons, and a double-click on the bar acts as
    // the fill button. The other kinds get zoom buttons plus shortcuts, and the zoom reset has
    // only a shortcut, no button.
    if (kind == PanelKind::watch) {
        configuration.buttons.push_back(
            Button{std::string(kFillButton), kFillIcon, "Fill the window"});
        configuration.buttons.push_back(Button{std::string(kOpenInDefaultBrowserButton),
                                               "web-browser-symbolic", "Open in your browser"});
        configuration.barDoubleClickButton = kFillButton;
    } else {
        configuration.buttons.push_back(
            Button{std::string(kZoomOutButton), "zoom-out-symbolic", "Smaller text"});
        configuration.buttons.push_back(
            Button{std::string(kZoomInButton), "zoom-in-symbolic", "Larger text"});
        using Key = PanelViewConfiguration::Key;
        configuration.keys = {Key{KeyShortcut{"equal", true}, std::string(kZoomInButton)},
                              Key{KeyShortcut{"plus", true}, std::string(kZoomInButton)},
                              Key{KeyShortcut{"minus", true}, std::string(kZoomOutButton)},
                              Key{KeyShortcut{"0", true}, std::string(kZoomResetButton)}};
    }
    // Every kind ends with the open-in-browser and close buttons.
    configuration.buttons.push_back(
        Button{std::string(kOpenInBrowserButton), "window-new-symbolic", "Open in the browser"});
    configuration.buttons.push_back(
        Button{std::string(kCloseButton), "window-close-symbolic", "Close"});
    return configuration;
}

std::string FloatingPanel::siteKey(PanelKind kind) {
    return "vx.panel." + std::string(rawValue(kind)) + ".site";
}

std::string FloatingPanel::frameKey(PanelKind kind) {
    return "vx.panel." + std::string(rawValue(kind)) + ".frame";
}

WebViewConfiguration FloatingPanel::siteViewConfiguration(double zoom) {
    WebViewConfiguration configuration;
    configuration.applicationName = kApplicationName;
    configuration.scriptsCanOpenWindows = true;
    configuration.inlineMediaPlayback = true;
    configuration.mediaPlaybackNeedsUserGesture = false;
    // A page's full screen fills the panel (by its page script), never the whole desktop.
    configuration.fullscreenAllowed = false;
    configuration.zoom = zoom;
    return configuration;
}

bool FloatingPanel::isShown() const {
    // heldBy is checked first because a widget never added to the layer is not hidden, yet it is
    // not shown either.
    return heldBy() && !view_->isHidden();
}

FloatingLayer* FloatingPanel::container() const {
    auto host = host_.lock();
    if (!host) return nullptr;
    auto* window = host->currentWindow();
    return window ? window->floatingLayer() : nullptr;
}

FloatingLayer* FloatingPanel::heldBy() const {
    auto* layer = container();
    // After the host switches windows, the new window's layer does not hold this widget, so the
    // panel counts as not held.
    return layer && layer->holds(*view_) ? layer : nullptr;
}

void FloatingPanel::show(std::optional<int> site, const std::optional<std::string>& question) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    auto* layer = container();
    if (!layer) return;
    // Only the first show in a layer adds and places the widget. Later shows keep the frame it
    // had.
    if (!layer->holds(*view_)) {
        const Rect safe = layer->bounds();
        layer->add(*view_, PanelGeometry::place(initialFrame(safe), safe));
    }
    view_->setHidden(false);
    layer->raise(*view_);
    // An out-of-range site is ignored by select, but the panel is still unhidden and raised.
    select(site.value_or(current_));

    if (!question || question->empty()) return;
    // A question with no prefix, a site that builds no address from it, or an address that
    // Url::parse rejects leaves the page as it is.
    const auto cut = graphemePrefix(*question, kQuestionLimit);
    if (!cut) return;
    const auto address = list_[current_].ask(*cut);
    if (!address || !Url::parse(*address)) return;
    // The question's address replaces whatever the current site's page was showing.
    web(current_).load(*address, kLoadTimeoutSeconds);
}

void FloatingPanel::hide() {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    // The page is first told to leave its own full screen. Filling is undone there only if the
    // page started it, and any filling that remains is undone next.
    if (pageFull_) {
        if (auto found = webs_.find(current_); found != webs_.end()) {
            found->second->evaluate(kExitPageFullscreenScript);
        }
        pageFull_ = false;
        if (!fullBeforePage_) setFull(false);
    }
    if (isFull_) setFull(false);
    view_->setHidden(true);
}

void FloatingPanel::raise() {
    if (auto* layer = heldBy(); layer && !view_->isHidden()) layer->raise(*view_);
}

void FloatingPanel::setFull(bool on) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    auto* layer = heldBy();
    // This does nothing when the panel is in no layer or is already in the asked state.
    if (!layer || on == isFull_) return;
    isFull_ = on;
    // The floating frame is saved only when filling starts, so the filled frame never replaces it.
    // Turning filling off animates back to it over kFillSeconds.
    if (on) frameBeforeFull_ = view_->frame();
    view_->setFilling(on);
    view_->setButtonIcon(kFillButton, on ? kUnfillIcon : kFillIcon);
    view_->setFrame(on ? layer->bounds() : frameBeforeFull_, PanelGeometry::kFillSeconds);
    layer->raise(*view_);
}

void FloatingPanel::saveFrame() {
    // The frame is stored as text from frameText, and initialFrame reads it back with
    // parseFrameText.
    settings_.set(frameKey(kind_), PanelGeometry::frameText(view_->frame()));
}

Rect FloatingPanel::initialFrame(Rect safe) const {
    const Json stored = settings_.get(frameKey(kind_));
    std::optional<Rect> remembered;
    if (stored.is_string()) {
        // A non-string or unparsable stored value leaves remembered empty, so PanelGeometry picks
        // the frame.
        remembered = PanelGeometry::parseFrameText(stored.get_ref<const std::string&>());
    }
    return PanelGeometry::initialFrame(kind_, remembered, safe);
}

void FloatingPanel::select(int index) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    // An index outside the list changes nothing. A valid index is shown and written to the
    // settings even when it is already current.
    if (index < 0 || index >= static_cast<int>(list_.size())) return;
    const int previous = current_;
    current_ = index;
    view_->selectSite(index);
    settings_.set(siteKey(kind_), index);
    if (pageFull_) {
        // The exit script goes to the page being left, not the new one, which never entered full
        // screen.
        if (auto found = webs_.find(previous); found != webs_.end()) {
            found->second->evaluate(kExitPageFullscreenScript);
        }
        pageFull_ = false;
        if (!fullBeforePage_) setFull(false);
    }
    // The banner belongs to the checks of the page being left.
    checks_->hideBanner();
    WebView& page = web(index);
    view_->showPage(&page);
    // A page still loading is checked when it has finished.
    if (!page.pageState().loading) checks_->scheduleChecks(page, list_[index].name);
}

// fullBeforePage_ keeps the panel's state from before the page went full screen. A floating panel
// fills for a video and floats again afterwards, while an already filled panel stays filled.
void FloatingPanel::pageFullscreenChanged(bool on) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    if (on == pageFull_) return;
    if (on) {
        fullBeforePage_ = isFull_;
        pageFull_ = true;
        setFull(true);
    } else {
        pageFull_ = false;
        if (!fullBeforePage_) setFull(false);
    }
}

WebView& FloatingPanel::web(int index) {
    // operator[] inserts an empty entry the first time, and the page is then made in place.
    auto& page = webs_[index];
    if (!page) {
        // The zoom is 1.0 when none is stored or the stored value is outside 0.5 to 3.
        auto configuration = siteViewConfiguration(storedZoom(index).value_or(1.0));
        const std::weak_ptr<FloatingPanel> weak = weak_from_this();
        if (parts_.makeSiteDelegate) {
            SiteViewDelegate::Hooks hooks;
            // The hooks hold a weak panel and the index and look the page up on every call, so
            // they do nothing once the panel or the page is gone.
            hooks.view = [weak, index]() -> WebView* {
                auto self = weak.lock();
                if (!self) return nullptr;
                const auto found = self->webs_.find(index);
                return found != self->webs_.end() ? found->second.get() : nullptr;
            };
            hooks.finished = [weak, index] {
                auto self = weak.lock();
                if (!self) return;
                const auto found = self->webs_.find(index);
                if (found == self->webs_.end() || !found->second) return;
                // This covers the pages that select skipped because they were still loading.
                self->checks_->scheduleChecks(*found->second, self->list_[index].name);
            };
            auto& delegate = delegates_[index];
            delegate = parts_.makeSiteDelegate(host_, std::move(hooks));
            // The configuration gets only a raw pointer. delegates_ owns the delegate and is
            // declared before webs_, so it is destroyed after the page.
            configuration.delegate = delegate.get();
        }
        configuration.userScripts.push_back(PageFullscreen::script());
        configuration.messageHandlers.push_back(PageFullscreen::handler([weak](bool on) {
            if (auto self = weak.lock()) self->pageFullscreenChanged(on);
        }));
        FileDrop::install(configuration,
                          [weak, index](std::vector<std::string> keys, double x, double y) {
                              if (auto self = weak.lock()) self->requestFiles(index, keys, x, y);
                          });
        if (parts_.addSiteContent) parts_.addSiteContent(configuration, weak);
        page = parts_.makeSiteView(std::move(configuration));
        // The start address loads as soon as the page exists, with the same timeout as a question.
        page->load(list_[index].url, kLoadTimeoutSeconds);
    }
    return *page;
}

void FloatingPanel::requestFiles(int index, const std::vector<std::string>& keys, double x,
                                 double y) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    auto host = host_.lock();
    WebView* suitePage = host ? host->webView() : nullptr;
    // Nothing happens when the host or its suite page is gone, the keys are empty, or site index
    // has no page.
    if (!suitePage || keys.empty() || !webs_.contains(index)) return;
    if (!host->fileDrag().takesKeys(keys)) return;
    const std::weak_ptr<FloatingPanel> weak = weak_from_this();
    // The answer arrives later, when the panel may already be gone, so it goes through the weak
    // reference and isFileList.
    suitePage->callAsync(kFilesExportCall, Json{{"keys", keys}},
                         [weak, index, x, y](ScriptResult result) {
                             auto self = weak.lock();
                             if (self && isFileList(result)) {
                                 self->putFiles(index, *result.value(), x, y);
                             }
                         });
}

void FloatingPanel::holdUntilDropsDelivered(const std::shared_ptr<void>& hold) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    for (auto& [index, page] : webs_) {
        // "0" is a script that does nothing, run in the drop world of each page. Each completion
        // holds its own copy of hold, so hold is released only after the last page has answered.
        // With no pages, nothing keeps hold.
        if (page) page->evaluate("0", FileDrop::kWorld, [hold](ScriptResult) {});
    }
}

void FloatingPanel::putFiles(int index, const Json& files, double x, double y) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    // A site whose page has not been made gets nothing.
    if (auto found = webs_.find(index); found != webs_.end()) {
        found->second->evaluate(FileDrop::putFilesScript(files, x, y), FileDrop::kWorld);
    }
}

std::string FloatingPanel::zoomKey(int index) const {
    // The key follows the site's name, not its index in the list.
    return "vx.panel." + std::string(rawValue(kind_)) + ".zoom." + list_[index].name;
}

std::optional<double> FloatingPanel::storedZoom(int index) const {
    const Json stored = settings_.get(zoomKey(index));
    if (!stored.is_number()) return std::nullopt;
    const double zoom = stored.get<double>();
    // The negated form also rejects NaN, since every comparison with NaN is false.
    if (!(zoom >= 0.5 && zoom <= 3)) return std::nullopt;
    return zoom;
}

void FloatingPanel::setZoom(double zoom) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    if (!std::isfinite(zoom)) return;
    // std::round rounds halves away from zero.
    const double level = std::clamp(std::round(zoom * 10) / 10, kMinZoom, kMaxZoom);
    if (auto found = webs_.find(current_); found != webs_.end()) found->second->setZoom(level);
    settings_.set(zoomKey(current_), level);
}

void FloatingPanel::zoomIn() {
    const auto zoom = storedZoom(current_);
    // With nothing stored, zoom in gives 1.1. A stored 2.5 gives 2.6, which is clamped back to
    // 2.5, and a stored 0.5 gives 0.6.
    setZoom(zoom ? *zoom + 0.1 : 1.1);
}

void FloatingPanel::zoomOut() {
    const auto zoom = storedZoom(current_);
    setZoom(zoom ? *zoom - 0.1 : 0.9);
}

void FloatingPanel::dragBegan() {
    // While the panel is filling or in no layer, start_ stays empty, so the moves that follow do
    // nothing.
    if (isFull_ || !heldBy()) return;
    start_ = view_->frame();
}

void FloatingPanel::dragMoved(double dx, double dy) {
    auto* layer = heldBy();
    if (isFull_ || !layer || !start_) return;
    const Rect bounds = layer->bounds();
    // dx and dy are offsets from where the drag began, applied to the frame saved then and kept
    // within the layer's size.
    view_->setFrame(PanelGeometry::dragged(*start_, dx, dy, bounds.width, bounds.height, 0));
}

void FloatingPanel::dragEnded(bool cancelled) {
    const bool moving = start_.has_value();
    start_.reset();
    // A cancelled drag leaves the panel where it was moved, but that frame is not saved.
    if (!moving || isFull_ || !heldBy() || cancelled) return;
    saveFrame();
}

void FloatingPanel::resizeBegan(int grip) {
    // The grip is range-checked only here, and resizeMoved runs only after a begin that set
    // start_.
    if (isFull_ || !heldBy() || grip < 0 || grip >= PanelGeometry::kGripCount) return;
    start_ = view_->frame();
}

void FloatingPanel::resizeMoved(int grip, double dx, double dy) {
    auto* layer = heldBy();
    if (isFull_ || !layer || !start_) return;
    const Rect bounds = layer->bounds();
    // When resized gives none, the frame stays as it was.
    if (auto frame =
            PanelGeometry::resized(grip, *start_, dx, dy, bounds.width, bounds.height, 0)) {
        view_->setFrame(*frame);
    }
}

void FloatingPanel::resizeEnded(int /*grip*/, bool /*cancelled*/) {
    // A cancelled resize keeps the size it reached, so it is saved as well.
    const bool resizing = start_.has_value();
    start_.reset();
    if (!resizing || isFull_ || !heldBy()) return;
    saveFrame();
}

void FloatingPanel::picked(int index) {
    select(index);
}

void FloatingPanel::buttonTapped(std::string_view button) {
    // The zoom reset arrives here only through its key shortcut.
    if (button == kFillButton) {
        setFull(!isFull_);
    } else if (button == kCloseButton) {
        hide();
    } else if (button == kOpenInBrowserButton) {
        openInBrowser();
    } else if (button == kOpenInDefaultBrowserButton) {
        openInDefaultBrowser();
    } else if (button == kZoomInButton) {
        zoomIn();
    } else if (button == kZoomOutButton) {
        zoomOut();
    } else if (button == kZoomResetButton) {
        setZoom(1.0);
    }
}

std::string FloatingPanel::currentAddress() const {
    if (auto found = webs_.find(current_); found != webs_.end()) {
        // The page's address is empty before it has loaded one, and the site's start address is
        // used then.
        auto address = found->second->url();
        if (!address.empty()) return address;
    }
    return list_[current_].url;
}

void FloatingPanel::openInBrowser() {
    // The panel hides before the host opens the address in its browser.
    hide();
    if (auto host = host_.lock()) host->openBrowser(currentAddress(), std::nullopt, true);
}

void FloatingPanel::openInDefaultBrowser() {
    // The same address goes to the platform's default handler, and the panel stays as it is.
    platform_.openURI(currentAddress());
}

}  // namespace vx
