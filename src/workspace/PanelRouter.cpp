/*
 * Routes panel requests from a web view controller either to the player link, for the social and
 * watch kinds, or to a floating panel. handlePanel reads kind, site, question, show and full from
 * the request. It tries the player first when the player is available, and otherwise creates or
 * reuses one FloatingPanel per controller and kind in panels_. raisePanels and
 * holdUntilDropsDelivered pass their call on to each of a controller's panels, and
 * controllerClosed drops those panels. A site is matched by name prefix or by index into the
 * kind's site list.
 */
#include "workspace/PanelRouter.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>

#include "core/ThreadCheck.h"
#include "platform/Platform.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

// A number read as an int, truncated; nothing for a Boolean, another type or a number outside
// the int range.
std::optional<int> intValue(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(n);
    }
    if (value.is_number_float()) {
        // Fractions truncate toward zero: 3.9 gives 3 and -3.9 gives -3, while 1e12 is out of
        // range and gives nothing.
        const double n = std::trunc(value.get<double>());
        if (!std::isfinite(n) || n < std::numeric_limits<int>::min() ||
            n > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(n);
    }
    return std::nullopt;
}

std::optional<int> withinSites(std::optional<int> index, std::size_t count) {
    // A missing, negative or too-large index gives nothing: with 4 sites, 3 is accepted and 4 is
    // rejected.
    if (!index || *index < 0 || *index >= static_cast<int>(count)) return std::nullopt;
    return index;
}

// Lower-cased (full Unicode case mapping) with every U+0020 removed.
std::string matchForm(const std::string& text) {
    std::string lowered;
    // The root locale keeps the result independent of the user's language: "Mail Box" and
    // "MAILBOX" both become "mailbox".
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    std::erase(lowered, ' ');
    return lowered;
}

const std::string* textValue(const Json& request, const char* key) {
    if (!request.is_object()) return nullptr;
    auto found = request.find(key);
    if (found == request.end() || !found->is_string()) return nullptr;
    // Points into `request`, so it stays valid only while the request lives.
    return &found->get_ref<const std::string&>();
}

Json valueOf(const Json& request, const char* key) {
    if (!request.is_object()) return nullptr;
    auto found = request.find(key);
    // A missing key and a non-object request both give null, which callers compare with false and
    // "toggle" without extra cases.
    return found == request.end() ? Json(nullptr) : *found;
}

}  // namespace

PanelRouter::PanelRouter(Platform& platform, Settings& settings, std::shared_ptr<PlayerLink> player,
                         FloatingPanel::Parts parts)
    : platform_(platform),
      settings_(settings),
      player_(std::move(player)),
      parts_(std::move(parts)) {}

std::optional<int> PanelRouter::siteIndex(const Json& site, const std::vector<PanelSite>& sites) {
    if (site.is_string()) {
        const auto wanted = matchForm(site.get<std::string>());
        for (std::size_t i = 0; i < sites.size(); ++i) {
            const auto name = matchForm(sites[i].name);
            // A match works as a prefix in either direction after matchForm: "mail" and "mailbox
            // inbox" both find a site named "Mail Box". The first site in list order wins.
            if (wanted.starts_with(name) || name.starts_with(wanted)) return static_cast<int>(i);
        }
        return std::nullopt;
    }
    // A value that is not a string is read as an index; Booleans and other types give nothing.
    return withinSites(intValue(site), sites.size());
}

void PanelRouter::handlePanel(WebViewController& controller, const Json& request) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    const auto* kindText = textValue(request, "kind");
    const PanelKind kind =
        kindText ? panelKindFromRaw(*kindText).value_or(PanelKind::ai) : PanelKind::ai;

    // When send fails, the request falls through to a local panel.
    if ((kind == PanelKind::social || kind == PanelKind::watch) && player_->isAvailable() &&
        sendToPlayer(controller, kind, request)) {
        return;
    }

    // operator[] creates an empty entry; the panel is built on the first request and reused
    // afterwards.
    auto& slot = panels_[&controller][kind];
    if (!slot) {
        slot = std::make_shared<FloatingPanel>(kind, controller.weak_from_this(), platform_,
                                               settings_, parts_);
    }
    // The local copy keeps the panel alive for the rest of this call, independent of the map
    // entry.
    const auto panel = slot;

    // The site is resolved against this panel's own list, whereas sendToPlayer reads the list from
    // settings.
    const auto site = siteIndex(valueOf(request, "site"), panel->list());
    std::optional<std::string> question;
    if (const auto* text = textValue(request, "question")) question = *text;

    const Json show = valueOf(request, "show");
    // show false only hides. "toggle" hides a shown panel only when no site or question was given;
    // otherwise it shows the panel like any other request.
    if (show == Json(false)) {
        panel->hide();
        return;
    }
    if (show == Json("toggle") && panel->isShown() && !site && !question) {
        panel->hide();
        return;
    }
    panel->show(site, question);
    // full is applied after show, and only when it is a Boolean.
    if (const Json full = valueOf(request, "full"); full.is_boolean()) {
        panel->setFull(full.get<bool>());
    }
}

bool PanelRouter::sendToPlayer(WebViewController& controller, PanelKind kind, const Json& request) {
    // The player is told which controller is its host before the command goes out.
    player_->setHost(controller.weak_from_this());
    Json command{{"kind", std::string(rawValue(kind))}};
    const Json site = valueOf(request, "site");
    // A string site is passed on unmatched. A numeric site becomes that site's name, and an
    // invalid index leaves site out.
    if (site.is_string()) {
        command["site"] = site;
    } else {
        const auto sites = PanelSite::sites(kind, settings_);
        if (auto index = withinSites(intValue(site), sites.size())) {
            command["site"] = sites[*index].name;
        }
    }
    if (const auto* question = textValue(request, "question")) command["query"] = *question;
    const Json show = valueOf(request, "show");
    const Json full = valueOf(request, "full");
    // Each command carries one cmd, tested in the order hide, toggle, fill, show: {show: false,
    // full: true} sends hide and drops full.
    if (show == Json(false)) {
        command["cmd"] = "hide";
    } else if (show == Json("toggle")) {
        command["cmd"] = "toggle";
    } else if (full.is_boolean()) {
        command["cmd"] = "fill";
        command["on"] = full;
    } else {
        command["cmd"] = "show";
    }
    // The result decides whether handlePanel falls back to a local panel.
    return player_->send(command);
}

void PanelRouter::showAssistant(WebViewController& controller, const Json& request) {
    // A non-object request becomes an empty object so that kind can be set, and any kind the
    // request had is overwritten.
    Json copy = request.is_object() ? request : Json::object();
    copy["kind"] = "ai";
    handlePanel(controller, copy);
}

void PanelRouter::raisePanels(WebViewController& controller) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    auto found = panels_.find(&controller);
    if (found == panels_.end()) return;
    for (auto& [kind, panel] : found->second) panel->raise();
}

void PanelRouter::holdUntilDropsDelivered(WebViewController& controller,
                                          std::shared_ptr<void> hold) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    auto found = panels_.find(&controller);
    if (found == panels_.end()) return;
    // Every one of the controller's panels receives the same hold and shares ownership of it.
    for (auto& [kind, panel] : found->second) panel->holdUntilDropsDelivered(hold);
}

void PanelRouter::controllerClosed(WebViewController& controller) {
    // Drops the router's references to that controller's panels; a controller with no panels is
    // ignored.
    panels_.erase(&controller);
}

std::shared_ptr<FloatingPanel> PanelRouter::panel(WebViewController& controller,
                                                  PanelKind kind) const {
    auto found = panels_.find(&controller);
    if (found == panels_.end()) return nullptr;
    auto panel = found->second.find(kind);
    // Null when that controller or kind has no panel yet; the lookup never creates one.
    return panel == found->second.end() ? nullptr : panel->second;
}

}  // namespace vx
