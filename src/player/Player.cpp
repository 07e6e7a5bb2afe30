/*
 * Routes each command from VX Office to the window of its kind and keeps the windows' levels in
 * step with which program is active. handle makes the kind's window on demand and applies any host
 * frame. It then hides, fills, switches site or searches, and ends in show. Window activity
 * returns through activeChanged, which re-runs levels at once on activation and 0.3 seconds after
 * a resignation. parentActive_, set by the "active" command, joins that decision.
 */
#include "player/Player.h"

#include "platform/Platform.h"
#include "shared/LineProtocol.h"

namespace vx {

namespace lp = line_protocol;

namespace {

// Levels are set again this long after VX Player's last window stops being active, so that a
// switch to VX Office, which says "active" meanwhile, never lets the windows sink.
constexpr double kResignDelaySeconds = 0.3;

std::optional<Rect> hostFrameOf(const Json& command) {
    const auto member = command.find(lp::kHostFrame);
    // Exactly four numbers are needed, in x, y, width, height order; any other shape leaves the
    // host frame alone.
    if (member == command.end() || !member->is_array() || member->size() != 4) return std::nullopt;
    for (const auto& value : *member) {
        if (!value.is_number()) return std::nullopt;
    }
    return Rect{(*member)[0].get<double>(), (*member)[1].get<double>(), (*member)[2].get<double>(),
                (*member)[3].get<double>()};
}

}  // namespace

std::string Player::userAgent() {
    // No browser's property list to read the version from here: it stays the one we know.
    const std::string version = "18.0";
    return "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
           "Gecko) Version/" +
           version + " Safari/605.1.15";
}

Player::Player(PlayerContext& context, std::function<void()> quit)
    : context_(context), quit_(std::move(quit)) {}

Player::~Player() {
    // The pending timer's task captures this, so it is cancelled before the player goes away.
    if (resignTimer_ != 0) context_.platform.mainQueue().cancel(resignTimer_);
}

PlayerWindow& Player::window(PlayerKind kind) {
    auto& slot = windows_[kind];
    if (!slot) {
        slot = std::make_unique<PlayerWindow>(kind, context_);
        // The observer captures this; the window is owned by windows_, so it never outlives the
        // player.
        slot->setActiveObserver([this](bool active) { activeChanged(active); });
    }
    return *slot;
}

PlayerWindow* Player::existingWindow(PlayerKind kind) {
    const auto found = windows_.find(kind);
    return found == windows_.end() ? nullptr : found->second.get();
}

bool Player::isActive() const {
    for (const auto& [kind, window] : windows_) {
        if (window->surface().isActive()) return true;
    }
    return false;
}

void Player::activeChanged(bool active) {
    if (active) {
        levels();
        return;
    }
    auto& queue = context_.platform.mainQueue();
    // A newer resignation replaces the pending one, so quick switches run levels once, 0.3 s after
    // the last.
    if (resignTimer_ != 0) queue.cancel(resignTimer_);
    resignTimer_ = queue.postAfter(kResignDelaySeconds, [this] {
        // Cleared first, so the destructor never cancels a timer that has already run.
        resignTimer_ = 0;
        levels();
    });
}

void Player::levels() {
    const bool on = parentActive_ || isActive();
    for (const auto& [kind, window] : windows_) {
        // Full-screen windows keep their level.
        if (!window->surface().isFullscreen()) window->surface().setFloating(on);
    }
}

void Player::show(PlayerWindow& window) {
    levels();
    window.surface().present();
    context_.emit({{lp::kEvent, lp::kShown}, {lp::kKind, rawValue(window.kind())}});
}

void Player::saveFrames() {
    for (const auto& [kind, window] : windows_) {
        if (window->surface().isVisible()) window->saveFrame();
    }
}

void Player::handle(const Json& command) {
    if (!command.is_object()) return;
    // A missing cmd reads as empty text. It matches no command and falls through to the kind
    // handling below, which ends in show.
    const std::string cmd = stringMember(command, lp::kCmd).value_or("");
    if (cmd == lp::kActive) {
        parentActive_ = boolMember(command, lp::kOn, true);
        levels();
        return;
    }
    if (cmd == lp::kQuit) {
        quit_();
        return;
    }
    const auto kindText = stringMember(command, lp::kKind);
    const auto kind = kindText ? playerKindFromRaw(*kindText) : std::nullopt;
    // Commands without a known kind are ignored whole, host frame included.
    if (!kind) return;

    PlayerWindow& w = window(*kind);
    if (const auto host = hostFrameOf(command)) {
        w.setHostFrame(*host);
        w.placeFirstTime(*host);
    }
    const auto siteName = stringMember(command, lp::kSite);
    const std::optional<int> site = siteName ? w.index(*siteName) : std::nullopt;
    // A toggle closes only a visible window with no site named. Toggling a hidden window, or
    // naming a site, shows it instead.
    if (cmd == lp::kHide || (cmd == lp::kToggle && w.surface().isVisible() && !site)) {
        w.close();
        return;
    }
    if (cmd == lp::kFill) {
        show(w);
        w.setFill(boolMember(command, lp::kOn, true));
        return;
    }
    const auto query = stringMember(command, lp::kQuery);
    if (site) {
        w.showSite(*site, query);
    } else if (query) {
        // A query without a site searches the first site that has a search prefix, or the site at
        // index 0 when none has.
        int searchable = 0;
        for (std::size_t i = 0; i < w.list().size(); ++i) {
            if (w.list()[i].searchPrefix) {
                searchable = static_cast<int>(i);
                break;
            }
        }
        w.showSite(searchable, query);
    }
    show(w);
}

}  // namespace vx
