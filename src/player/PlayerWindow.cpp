/*
 * Runs one kind's player window. The constructor builds the surface with one switcher entry per
 * site, restores the saved frame and the remembered site, then wires every surface event back to a
 * method here. Settings under key() hold the shown site and each site's zoom, and frameKey() holds
 * the frame text, which is written on resize and when a visible window is hidden. Fill mode keeps
 * the frame from before the fill in frameBeforeFill_, which is both the flag isFilled() reads and
 * the frame that is restored. A download is tracked in downloads_ from the moment its destination
 * is chosen until the surface reports it finished or failed.
 */
#include "player/PlayerWindow.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/Settings.h"
#include "core/Uuid.h"
#include "platform/Platform.h"
#include "player/PlayerGeometry.h"
#include "player/PlayerWebPolicy.h"
#include "shared/LineProtocol.h"

namespace vx {

namespace lp = line_protocol;

PlayerWindow::PlayerWindow(PlayerKind kind, PlayerContext& context)
    : kind_(kind), context_(context), list_(PlayerSite::sites(kind, context.settings)) {
    const auto screen = context_.surfaces.mainScreen();
    // The default frame comes from the kind and the main screen's visible frame, or from
    // kNoScreenArea when there is no screen; it stays only when no saved frame parses.
    Rect frame = initialPlayerFrame(kind_, screen ? screen->visibleFrame : kNoScreenArea);

    const Json saved = context_.settings.get(frameKey());
    std::optional<Rect> savedFrame;
    if (saved.is_string()) savedFrame = parseFrameText(saved.get<std::string>());
    // This follows whether any string was stored, even one that fails to parse, so placeFirstTime
    // then skips its placement.
    placedBefore_ = saved.is_string();

    std::vector<std::string> names;
    for (const auto& site : list_) names.push_back(site.name);
    surface_ = context_.surfaces.make(std::string(windowTitle(kind_)), names, frame);
    // The saved frame can only be set once the surface exists, because keeping it on screen needs
    // the surface's visible frames.
    if (savedFrame) surface_->setFrame(keptOnScreen(*savedFrame, surface_->visibleFrames()));
    wireSurface();

    const Json stored = context_.settings.get(key() + ".site");
    // A missing or non-integer setting gives 0, and the clamp pulls a stale index into range: with
    // 3 sites, a stored 7 gives 2 and a stored -4 gives 0.
    long long remembered = stored.is_number_integer() ? stored.get<long long>() : 0;
    remembered = std::min<long long>(std::max<long long>(0, remembered),
                                     static_cast<long long>(list_.size()) - 1);
    current_ = static_cast<int>(remembered);
    // showSite writes the clamped index back to the settings.
    showSite(current_, std::nullopt);
}

void PlayerWindow::wireSurface() {
    PlayerSurfaceEvents events;
    events.closeRequested = [this] { close(); };
    events.sitePicked = [this](int index) {
        // Indexes from the switcher that fall outside the list are ignored.
        if (index >= 0 && index < static_cast<int>(list_.size())) showSite(index, std::nullopt);
    };
    events.fillTapped = [this] { fillTapped(); };
    events.openInWebBrowser = [this] { openInWebBrowser(); };
    events.openInOfficeBrowser = [this] { openInOfficeBrowser(); };
    events.zoomStep = [this](int step) { zoomStep(step); };
    events.activeChanged = [this](bool active) {
        if (activeObserver_) activeObserver_(active);
    };
    events.sizeChanged = [this] { saveFrame(); };
    events.decideNavigation = [this](const std::string& url) { return decideNavigation(url); };
    events.decideResponse = [](bool canShow, const std::string& disposition) {
        return responseFor(canShow, disposition);
    };
    events.pageFullscreen = [this](const Json& body, bool isMainFrame) {
        // Only the main frame's fullscreen changes fill or restore the window; subframes are
        // ignored.
        if (isMainFrame) setFill(fullscreenOn(body));
    };
    events.downloadDestination = [this](std::uint64_t download, const std::string& suggested) {
        return downloadDestination(download, suggested);
    };
    events.downloadFinished = [this](std::uint64_t download) { downloadFinished(download); };
    // A failed download is only forgotten; no event is emitted for it.
    events.downloadFailed = [this](std::uint64_t download) { downloads_.erase(download); };
    surface_->setEvents(std::move(events));
}

std::string PlayerWindow::key() const {
    return "vx.player." + std::string(rawValue(kind_));
}

std::string PlayerWindow::frameKey() const {
    // For example, the kind's raw value <kind> gives "NSWindow Frame vx.player.<kind>.v2".
    return "NSWindow Frame " + key() + ".v2";
}

void PlayerWindow::placeFirstTime(const Rect& host) {
    // Runs at most once in the window's life, and never when a saved frame string existed at
    // construction.
    if (placedBefore_) return;
    placedBefore_ = true;
    surface_->setFrame(firstPlacement(kind_, surface_->frame(), host));
}

void PlayerWindow::ensureSiteView(int index) {
    // Site views are made lazily on first show, with the site's home URL and stored zoom; later
    // shows reuse the view and keep its page.
    if (!surface_->hasSiteView(index)) {
        surface_->makeSiteView(index, list_[static_cast<std::size_t>(index)].url, zoom(index));
    }
}

void PlayerWindow::showSite(int index, const std::optional<std::string>& query) {
    current_ = index;
    // The index is stored before the view is made or shown.
    context_.settings.set(key() + ".site", index);
    ensureSiteView(index);
    const PlayerSite& site = list_[static_cast<std::size_t>(index)];
    // An absent or empty query only shows the view; a query loads only when the site gives a
    // search address for it.
    if (query && !query->empty()) {
        if (auto address = site.search(*query)) surface_->loadInSiteView(index, *address);
    }
    surface_->showSiteView(index);
}

void PlayerWindow::setFill(bool on) {
    const auto screen = surface_->screen();
    // Without a screen nothing changes, not even the fill state.
    if (!screen) return;
    // A repeated fill-on keeps the first saved frame and does not refit, and a fill-off with
    // nothing saved does nothing.
    if (on && !frameBeforeFill_) {
        frameBeforeFill_ = surface_->frame();
        surface_->setFrame(fillTarget(hostFrame_, screen->visibleFrame));
    } else if (!on && frameBeforeFill_) {
        surface_->setFrame(*frameBeforeFill_);
        frameBeforeFill_.reset();
    }
}

std::string PlayerWindow::zoomKey(int index) const {
    // Zooms are keyed by site name, so each site in the list keeps its own.
    return key() + ".zoom." + list_[static_cast<std::size_t>(index)].name;
}

double PlayerWindow::zoom(int index) const {
    const Json stored = context_.settings.get(zoomKey(index));
    const double value = stored.is_number() ? stored.get<double>() : 0;
    // Any stored number from 0.5 to 3.0 is accepted on read; a stored 4 or a string gives 1.0.
    return value >= 0.5 && value <= 3.0 ? value : 1.0;
}

void PlayerWindow::setZoom(double zoom) {
    // Rounds to tenths, then clamps: 1.26 becomes 1.3, 2.73 becomes 2.7 and then 2.5, and 0.3
    // becomes 0.5.
    double value = std::round(zoom * 10) / 10;
    value = std::min(2.5, std::max(0.5, value));
    // Without a view only the setting changes; ensureSiteView reads it when the view is later
    // made.
    if (surface_->hasSiteView(current_)) surface_->setSiteZoom(current_, value);
    context_.settings.set(zoomKey(current_), value);
}

void PlayerWindow::zoomStep(int step) {
    // Step 0 resets the zoom to 1.0, and any other step moves by tenths from the stored zoom: 1.2
    // with step -3 gives 0.9.
    if (step == 0) {
        setZoom(1.0);
    } else {
        setZoom(zoom(current_) + 0.1 * step);
    }
}

void PlayerWindow::fillTapped() {
    setFill(!isFilled());
}

void PlayerWindow::openInWebBrowser() {
    // Prefers the page the view shows now, falling back to the site's home URL when there is no
    // view or its URL is empty.
    std::string url = surface_->hasSiteView(current_) ? surface_->siteViewUrl(current_) : "";
    if (url.empty()) url = list_[static_cast<std::size_t>(current_)].url;
    context_.platform.openURI(url);
}

void PlayerWindow::openInOfficeBrowser() {
    std::string url = surface_->hasSiteView(current_) ? surface_->siteViewUrl(current_) : "";
    if (url.empty()) url = list_[static_cast<std::size_t>(current_)].url;
    // The browser event goes out before hiding, and the hidden event follows just as in close().
    context_.emit({{lp::kEvent, lp::kBrowser}, {lp::kUrl, url}});
    orderOut();
    context_.emit({{lp::kEvent, lp::kHidden}, {lp::kKind, rawValue(kind_)}});
}

void PlayerWindow::close() {
    orderOut();
    context_.emit({{lp::kEvent, lp::kHidden}, {lp::kKind, rawValue(kind_)}});
}

void PlayerWindow::orderOut() {
    // The frame is saved only while the window is visible, so hiding an already hidden window
    // writes nothing.
    if (surface_->isVisible()) saveFrame();
    surface_->orderOut();
}

void PlayerWindow::saveFrame() {
    context_.settings.set(frameKey(), frameText(surface_->frame()));
}

SiteNavigation PlayerWindow::decideNavigation(const std::string& url) {
    const SiteNavigation decision = navigationFor(url);
    // When a cancelled URL is one opensOutside accepts, it is handed to the platform's URI opener;
    // the decision returned is unchanged.
    if (decision == SiteNavigation::cancel && opensOutside(url)) context_.platform.openURI(url);
    return decision;
}

std::optional<std::string> PlayerWindow::downloadDestination(std::uint64_t download,
                                                             const std::string& suggested) {
    // Each download gets its own folder, named by a random UUID, so two downloads with the same
    // suggested name do not collide.
    const std::filesystem::path folder = context_.tempDir / ("vx-player-" + randomUuid());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that could not be made lets the download fail at the engine, which forgets it.
    const std::filesystem::path destination = folder / downloadFileName(suggested);
    // Kept so that downloadFinished can report the path; a reused download id overwrites its
    // entry.
    downloads_[download] = destination;
    return destination.string();
}

void PlayerWindow::downloadFinished(std::uint64_t download) {
    const auto entry = downloads_.find(download);
    // Unknown ids, such as ones already finished or failed, are ignored.
    if (entry == downloads_.end()) return;
    const std::filesystem::path destination = entry->second;
    downloads_.erase(entry);
    // The site reported is the one current when the download finishes.
    context_.emit({{lp::kEvent, lp::kDownload},
                   {lp::kPath, destination.string()},
                   {lp::kName, destination.filename().string()},
                   {lp::kSite, list_[static_cast<std::size_t>(current_)].name}});
}

}  // namespace vx
