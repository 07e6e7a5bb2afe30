/*
 * Runs the in-app browser of one window. It builds its screen lazily, keeps an ordered list of
 * tabs with one current tab, and turns screen, key and menu events into tab actions, page scripts
 * or host calls. Tab addresses and the current position are saved to the settings on a delayed,
 * coalesced write, and restored at the first view load, where only the tab in front loads its
 * page. Most paths call loadView first, so the view exists before any tab is added. Delayed work
 * runs through the main queue with weak references, so none of it keeps the controller alive.
 */
#include "browser/BrowserViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "browser/BrowserTab.h"
#include "content/UserAgent.h"
#include "content/WebAddress.h"
#include "core/ThreadCheck.h"
#include "core/Url.h"
#include "services/OrbBridge.h"
#include "services/PageSpeech.h"
#include "webhost/AppContext.h"
#include "webhost/BrowserOpener.h"
#include "webhost/WebViewController.h"
#include "workspace/SitePolicy.h"

namespace vx {

namespace {

// The "✦ AI" menu after the assistants: the assistant's box and two panels.
struct PanelEntry {
    const char* title;
    const char* iconName;
    const char* kind;  // none: the assistant's box
};

// The order here is the menu's order after the assistants: loadView appends these entries after
// the assistant names, and menuEntryChosen indexes this array with entry minus the assistant
// count. For example, with three assistants, entry 4 gives panel 1, "social".
constexpr PanelEntry kPanelEntries[] = {
    {"Assistant box (Ctrl+Alt+A)", "user-available-symbolic", nullptr},
    {"Social (Ctrl+Alt+S)", "system-users-symbolic", "social"},
    {"Films & TV (Ctrl+Alt+P)", "video-x-generic-symbolic", "watch"},
};

// Returns whatever JSON is stored, of any type; restoreTabs checks the type, and writeTabs
// compares it to the new position to skip needless writes.
Json savedCurrent(const Settings& settings) {
    return settings.get(BrowserViewController::kCurrentKey);
}

}  // namespace

// Token can only be made inside the class, so instances come from here and are always owned by a
// shared_ptr, which the many weak_from_this captures need.
std::shared_ptr<BrowserViewController> BrowserViewController::create(
    AppContext& context, std::weak_ptr<WebViewController> host, Options options) {
    return std::make_shared<BrowserViewController>(Token{}, context, std::move(host),
                                                   std::move(options));
}

BrowserViewController::BrowserViewController(Token, AppContext& context,
                                             std::weak_ptr<WebViewController> host, Options options)
    : context_(context),
      host_(std::move(host)),
      options_(std::move(options)),
      sites_(BrowserSites::read(context.settings)) {
    // Speech exists only when an Orb bridge is given, since it is built from the bridge's voice.
    if (options_.orb)
        speech_ = std::make_shared<PageSpeech>(options_.orb->voice(), context.settings,
                                               context.platform.mainQueue());
}

// By the time the destructor runs, no weak_from_this can lock, so queued callbacks already do
// nothing; cancelling the timers also removes them from the queue.
BrowserViewController::~BrowserViewController() {
    auto& queue = context_.platform.mainQueue();
    if (toastTimer_ != 0) queue.cancel(toastTimer_);
    if (focusTimer_ != 0) queue.cancel(focusTimer_);
    // A quit or a closed window keeps the last changes of the tabs.
    flushTabs();
    for (const auto& tab : tabs_) tab->close();
    // The screen goes before the pages it shows.
    if (view_) view_->showPage(nullptr);
}

// --- Showing and leaving ----------------------------------------------------------------------

void BrowserViewController::open(const std::string& url, const std::optional<std::string>& query,
                                 bool newTab, bool skipHandOver) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // The view is built before the window is asked to show it.
    loadView();
    if (!shown_) {
        if (auto host = host_.lock()) {
            if (auto* window = host->currentWindow()) window->showBrowser(view_.get());
            // shown_ is set whenever the host is alive, even if it has no current window; a dead
            // host leaves the browser unshown.
            shown_ = true;
            // Panels shown before stay above the browser.
            host->raisePanels();
        }
    }
    // The URL wins over the query, and the query over a plain new tab. With all of them empty and
    // newTab false, the call only shows the browser.
    if (!url.empty()) {
        openInput(url, newTab, skipHandOver);
    } else if (query && !query->empty()) {
        openInput(*query, newTab, skipHandOver);
    } else if (newTab) {
        openTab(std::nullopt);
    }
}

void BrowserViewController::leave() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Address editing, voice listening and a pending tab save are ended even when the browser is
    // already hidden. Only the window change depends on shown_.
    if (view_) view_->endAddressEditing();
    if (options_.silenceVoice) options_.silenceVoice();
    flushTabs();
    if (!shown_) return;
    shown_ = false;
    if (auto host = host_.lock()) {
        if (auto* window = host->currentWindow()) window->showBrowser(nullptr);
    }
}

void BrowserViewController::leaveForHost(const std::string& page) {
    leave();
    // The host loads its page after the browser has left, so the window shows the host again.
    if (auto host = host_.lock()) host->load(page);
}

void BrowserViewController::toast(const std::string& text) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    loadView();
    auto& queue = context_.platform.mainQueue();
    // The text is padded with three spaces on each side.
    view_->showToast("   " + text + "   ");
    // A new toast restarts the timer, so the latest text stays the full kToastSeconds (2.4 s)
    // rather than the rest of an earlier one.
    if (toastTimer_ != 0) queue.cancel(toastTimer_);
    toastTimer_ = queue.postAfter(kToastSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->toastTimer_ = 0;
            // view_ is set here, since toast called loadView before posting.
            self->view_->hideToast();
        }
    });
}

void BrowserViewController::loadView() {
    // loadView runs once. view_ is assigned before restoreTabs and openTab, so their own loadView
    // calls return here at once.
    if (view_) return;
    BrowserViewConfiguration configuration;
    for (const auto& assistant : sites_.assistants) {
        configuration.aiMenu.push_back({assistant.name, {}});
    }
    for (const auto& entry : kPanelEntries) {
        configuration.aiMenu.push_back({entry.title, entry.iconName});
    }
    configuration.keys = options_.keys;
    view_ = context_.platform.makeBrowserView(std::move(configuration), *this);
    restoreTabs();
    // When nothing was restored, the screen starts with one new-tab page.
    if (tabs_.empty()) openTab(std::nullopt);
}

// --- Tabs -----------------------------------------------------------------------------------

WebView* BrowserViewController::currentTabWebView() const {
    return current_ ? &current_->webView() : nullptr;
}

std::vector<WebView*> BrowserViewController::tabWebViews() const {
    std::vector<WebView*> views;
    for (const auto& tab : tabs_) {
        // Restored tabs that were never shown have no page yet and are left out.
        if (tab->hasPage()) views.push_back(&tab->webView());
    }
    return views;
}

void BrowserViewController::openOrFocus(const std::string& text) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto url = Url::parse(text);
    // Text without a host is ignored.
    if (!url || url->host.empty()) return;
    loadView();
    // An address with a query opens a new tab every time; any other one focuses the first tab with
    // the same siteKey, or opens a new tab if none matches.
    if (url->query && !url->query->empty()) {
        openTab(text);
        return;
    }
    const auto key = siteKey(text);
    for (const auto& tab : tabs_) {
        if (siteKey(tab->address()) == key) {
            selectTab(*tab);
            return;
        }
    }
    openTab(text);
}

void BrowserViewController::openInput(const std::string& text, bool newTab, bool skipHandOver) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Text that urlFromInput cannot turn into an address, given the search page, does nothing.
    auto url = urlFromInput(text, sites_.searchPage);
    if (!url) return;
    loadView();
    // The current tab is reused unless a new tab is asked for or no tab is current.
    if (!newTab && current_) {
        if (skipHandOver) current_->skipHandOverOnce();
        current_->load(*url, kLoadTimeoutSeconds);
        return;
    }
    openTab(*url, skipHandOver);
}

WebView& BrowserViewController::openTab(const std::optional<std::string>& url, bool skipHandOver) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // addTab also selects the tab, so the load below runs in the tab in front.
    BrowserTab& tab = addTab(nullptr, skipHandOver);
    if (url) {
        tab.load(*url, kLoadTimeoutSeconds);
    } else {
        tab.webView().loadHtml(newTabPage(sites_));
        // The focus moves after kFocusAddressDelaySeconds, once the new-tab page is shown.
        focusAddress();
    }
    // The address the load asked for shows at once.
    updateTab(tab);
    saveTabs();
    return tab.webView();
}

// No load is started here: the engine loads the popup's page into the returned view.
WebView& BrowserViewController::openPopUpTab(const WebView& opener) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    BrowserTab& tab = addTab(&opener, false);
    saveTabs();
    return tab.webView();
}

BrowserTab& BrowserViewController::addTab(const WebView* opener, bool skipHandOver) {
    loadView();
    auto tab = makeTab();
    // The skip is set before the page is attached and before any load.
    if (skipHandOver) tab->skipHandOverOnce();
    // The chip is taken from the view for each new tab and is how chipTapped and chipCloseTapped
    // find the tab again.
    tab->attach(makePage(tab, opener), view_->addChip());
    tabs_.push_back(tab);
    selectTab(*tab);
    return *tab;
}

std::shared_ptr<BrowserTab> BrowserViewController::makeTab() {
    // The tab gets a weak reference to the browser and to the host, so it holds neither alive.
    return std::make_shared<BrowserTab>(context_.platform, *context_.downloadCenter,
                                        *context_.player, host_, weak_from_this());
}

std::unique_ptr<WebView> BrowserViewController::makePage(const std::shared_ptr<BrowserTab>& tab,
                                                         const WebView* opener) {
    WebViewConfiguration configuration = tabConfiguration(tab);
    configuration.opener = opener;
    auto page = context_.platform.makeWebView(std::move(configuration));
    page->setOnPageChanged(
        [weakTab = std::weak_ptr<BrowserTab>(tab), weak = weak_from_this()](PageChange change) {
            auto self = weak.lock();
            auto tab = weakTab.lock();
            if (self && tab) self->pageChanged(*tab, change);
        });
    return page;
}

void BrowserViewController::selectTab(const BrowserTab& tab) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto found = std::find_if(tabs_.begin(), tabs_.end(),
                              [&](const auto& open) { return open.get() == &tab; });
    // Tabs are matched by address, so a tab that is not in tabs_ is ignored.
    if (found == tabs_.end()) return;
    // Selecting the tab already shown is a no-op, which also avoids a needless save.
    if (current_.get() == &tab && tab.hasPage() && shownPage_ == &tab.webView()) return;
    // The old page's full screen ends before another page replaces it.
    if (pageFull_) exitPageFullscreen();
    current_ = *found;
    // A restored tab gets its page only now, on its first selection.
    if (!current_->hasPage()) current_->attachPage(makePage(current_, nullptr));
    if (current_->waitsToLoad()) loadWhenShown(current_);
    view_->showPage(&tab.webView());
    shownPage_ = &tab.webView();
    // Every chip's selection flag is set, so exactly the current tab's chip is marked.
    for (const auto& open : tabs_) view_->setChipSelected(open->chip(), open == current_);
    updateTab(tab);
    auto& queue = context_.platform.mainQueue();
    // The scroll runs on a later turn of the main queue and only if the browser still exists; it
    // captures the chip number, not the tab.
    queue.post([weak = weak_from_this(), chip = tab.chip()] {
        if (auto self = weak.lock()) self->view_->scrollToChip(chip);
    });
    saveTabs();
}

void BrowserViewController::loadWhenShown(const std::shared_ptr<BrowserTab>& tab) {
    // Starting a page's load starts its web process, the dearest part of a tab. A reopened tab
    // loads once this turn of the main loop ends, if it is still in front and nothing else was
    // loaded in it: the browser opening over its reopened tabs with a page of its own to show
    // loads that page alone.
    context_.platform.mainQueue().post(
        [weak = weak_from_this(), weakTab = std::weak_ptr<BrowserTab>(tab)] {
            auto self = weak.lock();
            auto tab = weakTab.lock();
            // The check skips the load if the browser or tab is gone, another tab came to the
            // front, or the tab already loaded something.
            if (!self || !tab || tab != self->current_ || !tab->waitsToLoad()) return;
            // A saved page of a site VX Player shows comes back in its tab: handing it over at
            // every start would send it to the player unasked.
            tab->skipHandOverOnce();
            tab->load(tab->address(), kLoadTimeoutSeconds);
        });
}

void BrowserViewController::closeTab(const BrowserTab& tab) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto found = std::find_if(tabs_.begin(), tabs_.end(),
                              [&](const auto& open) { return open.get() == &tab; });
    if (found == tabs_.end()) return;
    // The position is taken before the erase and is used to choose the tab that takes the closed
    // one's place.
    const auto position = static_cast<std::size_t>(found - tabs_.begin());
    auto closing = *found;
    closing->close();
    // If the closing tab's page is on screen, the screen is cleared before the tab and its chip
    // go.
    if (closing->hasPage() && shownPage_ == &closing->webView()) {
        view_->showPage(nullptr);
        shownPage_ = nullptr;
    }
    view_->removeChip(closing->chip());
    tabs_.erase(found);
    const bool wasCurrent = current_ == closing;
    if (wasCurrent) current_.reset();
    if (tabs_.empty()) {
        // Closing the last tab opens a new-tab page at once; that path saves by itself.
        openTab(std::nullopt);
        return;
    }
    // The tab now at the same index is selected, or the last one if the closed tab was last. For
    // example, with A, B, C, closing C (2) gives min(2, 1) = 1, so B; closing A (0) selects B, now
    // at 0.
    if (wasCurrent) selectTab(*tabs_[std::min(position, tabs_.size() - 1)]);
    saveTabs();
}

void BrowserViewController::cycleTab(int by) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto found = std::find(tabs_.begin(), tabs_.end(), current_);
    // Nothing happens with fewer than two tabs or no current tab in the list.
    if (!current_ || found == tabs_.end() || tabs_.size() < 2) return;
    const auto count = static_cast<long>(tabs_.size());
    const long position = found - tabs_.begin();
    // The double modulo keeps negative steps in range. For example, with three tabs at position 0
    // and a step of -1, -1 % 3 is -1, plus 3 is 2, and 2 % 3 is 2, the last tab.
    selectTab(*tabs_[static_cast<std::size_t>(((position + by) % count + count) % count)]);
}

void BrowserViewController::updateTab(const BrowserTab& tab) {
    const auto name = tab.name();
    // Every tab's chip title is kept up to date. The address, navigation, progress and print title
    // follow only the current tab.
    view_->setChipTitle(tab.chip(), name);
    if (current_.get() != &tab) return;
    const auto state = tab.webView().pageState();
    // The field is not overwritten while the user is typing in it.
    if (!view_->isEditingAddress()) view_->setAddress(tab.shownAddress());
    view_->setNavigation(state.canGoBack, state.canGoForward, state.loading);
    // Progress is shown only while loading; nullopt hides it.
    view_->setProgress(state.loading ? std::optional<double>(state.progress) : std::nullopt);
    printTitle_ = name;
}

void BrowserViewController::pageChanged(const BrowserTab& tab, PageChange change) {
    updateTab(tab);
    // Only an address change alters what is saved, so other page changes do not schedule a write.
    if (change == PageChange::url) saveTabs();
}

std::shared_ptr<BrowserTab> BrowserViewController::tabWithChip(int chip) const {
    for (const auto& tab : tabs_) {
        if (tab->chip() == chip) return tab;
    }
    return nullptr;
}

// --- Keeping the tabs -------------------------------------------------------------------------

void BrowserViewController::saveTabs() {
    // Written a moment later, with whatever changed meanwhile: a page changes its address at the
    // start of every load, and a synchronous write then would hold up the load it belongs to.
    if (saveTimer_ != 0) return;
    saveTimer_ =
        context_.platform.mainQueue().postAfter(kSaveDelaySeconds, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                // The timer id is cleared before the write, so a change during it schedules a new
                // save instead of being lost.
                self->saveTimer_ = 0;
                self->writeTabs();
            }
        });
}

void BrowserViewController::flushTabs() {
    // Without a pending save the settings already match the tabs, so nothing is written.
    if (saveTimer_ == 0) return;
    context_.platform.mainQueue().cancel(saveTimer_);
    saveTimer_ = 0;
    writeTabs();
}

void BrowserViewController::writeTabs() {
    Json saved = Json::array();
    std::optional<std::size_t> current;
    for (const auto& tab : tabs_) {
        // A tab that is not saved itself points at the saved tab that follows it.
        if (tab == current_) current = saved.size();
        const auto url = tab->address();
        // Only addresses starting with "http" are kept, so the new-tab page and other schemes are
        // not saved.
        if (url.starts_with("http")) saved.push_back(url);
    }
    auto& settings = context_.settings;
    if (settings.get(kTabsKey) != saved) settings.set(kTabsKey, saved);
    if (!current) return;
    // The current tab's index counts the saved tabs before it. For example, http A, new tab
    // (current), http B saves [A, B] with position 1, so B. If the current tab is unsaved and
    // last, the index is clamped to the last saved tab; an empty list stores 0.
    const auto position = saved.empty() ? 0 : std::min(*current, saved.size() - 1);
    // Both keys are written only when they differ from what is stored. With no current tab, the
    // stored position is left as it was.
    if (savedCurrent(settings) != Json(position)) settings.set(kCurrentKey, position);
}

void BrowserViewController::restoreTabs() {
    // A position that is no whole number reads as absent (0); one below 0 or beyond the tabs
    // selects nothing.
    std::optional<std::uint64_t> current = 0;
    const auto storedCurrent = savedCurrent(context_.settings);
    // Any non-integer value keeps the default 0; a negative integer becomes nullopt.
    if (storedCurrent.is_number_unsigned()) {
        current = storedCurrent.get<std::uint64_t>();
    } else if (storedCurrent.is_number_integer()) {
        const auto value = storedCurrent.get<std::int64_t>();
        current = value >= 0 ? std::optional<std::uint64_t>(value) : std::nullopt;
    }
    std::vector<std::string> urls;
    const auto stored = context_.settings.get(kTabsKey);
    if (stored.is_array()) {
        for (const auto& entry : stored) {
            // Entries that are not strings or fail isRestorable are skipped without counting
            // toward kRestoredTabsLimit (20), so the saved position indexes the kept list, and a
            // dropped entry before the current tab shifts it.
            if (!entry.is_string() || !isRestorable(entry.get_ref<const std::string&>())) continue;
            urls.push_back(entry.get<std::string>());
            if (urls.size() == kRestoredTabsLimit) break;
        }
    }
    if (urls.empty()) return;
    // Each tab gets its chip now and its page when it is first shown: only the tab in front
    // loads.
    for (const auto& url : urls) {
        auto tab = makeTab();
        tab->attachLater(view_->addChip(), url);
        view_->setChipTitle(tab->chip(), tab->name());
        tabs_.push_back(std::move(tab));
    }
    const bool known = current && *current < tabs_.size();
    // A missing, negative or too large position selects the last restored tab. Selecting triggers
    // loadWhenShown, which loads only that tab.
    selectTab(*tabs_[known ? *current : tabs_.size() - 1]);
}

bool BrowserViewController::isRestorable(const std::string& url) {
    // The same rule as a navigation of the tab, before anything of it runs: an address the tab
    // would not load (a script, a desktop handler's) is dropped, not handed anywhere.
    NavigationAction action;
    action.url = url;
    action.isMainFrame = true;
    // An address that does not parse is dropped too.
    return Url::parse(url) && SitePolicy::forNavigation(action).policy == NavigationPolicy::allow;
}

// --- Address, full screen, printing -----------------------------------------------------------

void BrowserViewController::focusAddress() {
    auto& queue = context_.platform.mainQueue();
    // A newer request restarts the delay, so only the last one moves the focus.
    if (focusTimer_ != 0) queue.cancel(focusTimer_);
    focusTimer_ = queue.postAfter(kFocusAddressDelaySeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->focusTimer_ = 0;
            self->view_->focusAddress();
        }
    });
}

void BrowserViewController::focusPage() {
    // Cancelling a pending address focus keeps it from taking the keyboard back from the page a
    // moment later.
    if (focusTimer_ != 0) context_.platform.mainQueue().cancel(std::exchange(focusTimer_, 0));
    if (view_ && current_) view_->focusPage();
}

void BrowserViewController::exitPageFullscreen() {
    // pageFull_ is cleared at once rather than waiting for the page to report it. The script does
    // nothing in a page without the exit function.
    if (current_) current_->webView().evaluate(kExitFullscreenScript);
    pageFull_ = false;
}

void BrowserViewController::pageFullscreenChanged(const WebView* sender, bool on) {
    if (on == pageFull_) return;
    // Reports from pages other than the current one are ignored; a null sender stands for the
    // current page. A report that matches the current state is dropped first.
    if (sender && (!current_ || sender != &current_->webView())) return;
    pageFull_ = on;
}

void BrowserViewController::printPage() {
    // printTitle_ is the current tab's name as of its last update, or kDefaultPrintTitle before
    // any update.
    if (current_) current_->webView().print(printTitle_);
}

double BrowserViewController::zoomAfter(std::string_view action, double zoom) {
    // Any action other than zooming in or out, kZoomReset included, gives 1.0.
    double next = 1.0;
    // The limits are 3.0 and 0.3. For example, 1.2 plus 0.1 is about 1.2999999999999998 in binary,
    // and the rounding below returns 1.3.
    if (action == kZoomIn) next = std::min(zoom + kZoomStep, kZoomMax);
    if (action == kZoomOut) next = std::max(zoom - kZoomStep, kZoomMin);
    // Steps of a tenth stay on tenths rather than drifting by rounding.
    return std::round(next * 1e6) / 1e6;
}

// --- What the screen reports ------------------------------------------------------------------

void BrowserViewController::buttonTapped(BrowserButton button) {
    // Navigation and new-tab buttons reuse the key command paths; the Orb button goes through the
    // menu's "menuOrb".
    switch (button) {
        case BrowserButton::leave:
            leave();
            return;
        case BrowserButton::back:
            keyCommand(kBack);
            return;
        case BrowserButton::forward:
            keyCommand(kForward);
            return;
        case BrowserButton::reload:
            keyCommand(kReload);
            return;
        case BrowserButton::newTab:
            keyCommand(kNewTab);
            return;
        case BrowserButton::orb:
            handleMenuAction("menuOrb");
            return;
    }
}

void BrowserViewController::addressActivated(const std::string& text) {
    // Ending the editing shows the page's address again in the field.
    const std::string typed = text;
    view_->endAddressEditing();
    openInput(typed, false);
}

void BrowserViewController::addressEditingEnded() {
    // The current page's address comes back into the field when editing ends without a load.
    if (current_) updateTab(*current_);
}

void BrowserViewController::chipTapped(int chip) {
    if (auto tab = tabWithChip(chip)) selectTab(*tab);
}

void BrowserViewController::chipCloseTapped(int chip) {
    if (auto tab = tabWithChip(chip)) closeTab(*tab);
}

void BrowserViewController::menuEntryChosen(int entry) {
    // Menu indices are the assistants first, then kPanelEntries. Negative or out-of-range entries,
    // or a gone host, do nothing.
    if (entry < 0) return;
    const auto index = static_cast<std::size_t>(entry);
    if (index < sites_.assistants.size()) {
        openOrFocus(sites_.assistants[index].url);
        return;
    }
    const auto panel = index - sites_.assistants.size();
    if (panel >= std::size(kPanelEntries)) return;
    auto host = host_.lock();
    if (!host) return;
    if (const char* kind = kPanelEntries[panel].kind) {
        host->handlePanel(Json{{"kind", kind}, {"show", true}});
    } else {
        host->showAssistant(Json{{"show", true}});
    }
}

void BrowserViewController::keyCommand(const std::string& action) {
    // Focusing the address, opening a new tab and Escape work without a current tab; the other
    // actions need one.
    if (action == kFocusAddress) return focusAddress();
    if (action == kNewTab) {
        openTab(std::nullopt);
        return;
    }
    if (action == kEscape) {
        // Escape first ends address editing; only outside editing does it close the Orb's panels
        // in the page.
        if (view_->isEditingAddress()) {
            view_->endAddressEditing();
        } else {
            runInOrbWorld(kClosePanelsScript);
        }
        return;
    }
    if (!current_) return;
    auto& page = current_->webView();
    if (action == kCloseTab) {
        closeTab(*current_);
    } else if (action == kReload) {
        // Reload stops a page that is still loading and reloads one that is not.
        if (page.pageState().loading) {
            page.stopLoading();
        } else {
            page.reload();
        }
    } else if (action == kBack) {
        page.goBack();
    } else if (action == kForward) {
        page.goForward();
    } else if (action == kNextTab) {
        cycleTab(1);
    } else if (action == kPrevTab) {
        cycleTab(-1);
    } else if (action == kZoomIn || action == kZoomOut || action == kZoomReset) {
        page.setZoom(zoomAfter(action, page.zoom()));
    }
}

// --- The main menu while the browser is in front ----------------------------------------------

void BrowserViewController::runInPage(const std::string& script) {
    if (current_) current_->webView().evaluate(script);
}

void BrowserViewController::runInOrbWorld(const std::string& script) {
    // The script runs in the Orb's separate script world, not the page's own.
    if (current_) current_->webView().evaluate(script, BrowserOpener::kOrbWorld);
}

void BrowserViewController::togglePanel(const std::string& kind) {
    // The host is asked to toggle the panel of `kind`; nothing happens if the host is gone.
    if (auto host = host_.lock()) host->handlePanel(Json{{"kind", kind}, {"show", "toggle"}});
}

bool BrowserViewController::handleMenuAction(std::string_view action) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    struct Command {
        std::string_view action;
        std::function<void(BrowserViewController&)> run;
    };
    // Each helper builds a command that receives the browser as a parameter instead of capturing
    // this, since the table below is static and built once for all instances.
    auto page = [](const char* script) {
        return [script](BrowserViewController& browser) { browser.runInPage(script); };
    };
    auto orb = [](const char* script) {
        return [script](BrowserViewController& browser) { browser.runInOrbWorld(script); };
    };
    // The Orb's panel for these takes typing: the page gets the keyboard, wherever it was.
    auto orbTyping = [](const char* script) {
        return [script](BrowserViewController& browser) {
            browser.runInOrbWorld(script);
            browser.focusPage();
        };
    };
    auto panel = [](const char* kind) {
        return [kind](BrowserViewController& browser) { browser.togglePanel(kind); };
    };
    auto leaveFor = [](const char* path) {
        return [path](BrowserViewController& browser) { browser.leaveForHost(path); };
    };
    auto nothing = [](BrowserViewController&) {};
    // The table is built on the first call and reused for later ones.
    static const std::vector<Command> commands{
        {"menuUndo", page("document.execCommand('undo')")},
        {"menuRedo", page("document.execCommand('redo')")},
        {"menuSelectAll", page("document.execCommand('selectAll')")},
        {"menuBold", page("document.execCommand('bold')")},
        {"menuItalic", page("document.execCommand('italic')")},
        {"menuUnderline", page("document.execCommand('underline')")},
        {"menuFind", orbTyping("window.vxOrb && window.vxOrb.run('find')")},
        {"menuSave", orb("window.vxOrb && window.vxOrb.run('save page')")},
        {"menuPrint", [](BrowserViewController& browser) { browser.printPage(); }},
        {"menuNew", [](BrowserViewController& browser) { browser.openTab(std::nullopt); }},
        {"menuHome", leaveFor(WebViewController::kStartPage)},
        {"menuOpen",
         [](BrowserViewController& browser) {
             // The browser leaves before the host presents its picker.
             browser.leave();
             if (auto host = browser.host_.lock()) host->presentOpenPicker();
         }},
        {"menuOrb",
         [](BrowserViewController& browser) {
             // With no tab, the address field takes the focus instead.
             if (!browser.current_) return browser.focusAddress();
             browser.current_->webView().evaluate(
                 kOrbCommandScript, BrowserOpener::kOrbWorld,
                 [weak = browser.weak_from_this()](ScriptResult result) {
                     auto self = weak.lock();
                     if (!self) return;
                     // Only a successful result of exactly true counts: the script returns true
                     // when the page has the Orb, and false, an error or no value sends the focus
                     // to the address field.
                     const bool taken = result.ok() && result.value() && *result.value() == true;
                     if (taken) {
                         self->focusPage();
                     } else {
                         self->focusAddress();
                     }
                 });
         }},
        {"menuListen", orb("window.vxOrb && window.vxOrb.listen()")},
        {"menuAssistant", panel("ai")},
        {"menuSocial", panel("social")},
        {"menuWatch", panel("watch")},
        {"menuMail", panel("mail")},
        {"menuNotes", orb("window.vxOrb && window.vxOrb.run('my notes')")},
        {"menuOrbSettings", orbTyping("window.vxOrbOpenSettings && window.vxOrbOpenSettings()")},
        {"menuLibrary", leaveFor("orb/index.html")},
        {"menuVideos", leaveFor("video/index.html")},
        // Taken and ignored while the browser is in front.
        {"menuPresenter", nothing},
        {"menuPresent", nothing},
        {"menuBrowser", nothing},
    };
    // Actions are matched by a linear search. An unknown action returns false, leaving it to the
    // caller.
    for (const auto& command : commands) {
        if (command.action != action) continue;
        command.run(*this);
        return true;
    }
    return false;
}

}  // namespace vx
