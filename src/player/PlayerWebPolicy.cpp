/*
 * Pure decisions for player site views: which addresses load, which go to the desktop, which
 * responses download, how a download is named, and when a full-screen message turns full screen
 * on.
 */
#include "player/PlayerWebPolicy.h"

#include "core/Files.h"
#include "core/Url.h"
#include "platform/Download.h"

namespace vx {

SiteNavigation navigationFor(std::string_view url) {
    const std::string scheme = urlScheme(url);
    if (scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" ||
        scheme == "blob") {
        return SiteNavigation::allow;
    }
    return SiteNavigation::cancel;
}

bool opensOutside(std::string_view url) {
    const std::string scheme = urlScheme(url);
    return scheme == "mailto" || scheme == "tel";
}

SiteNavigation responseFor(bool canShow, std::string_view contentDisposition) {
    if (!canShow) return SiteNavigation::download;
    // Only the start counts: "inline; x=attachment" is still shown.
    if (asciiLower(contentDisposition).starts_with("attachment")) return SiteNavigation::download;
    return SiteNavigation::allow;
}

std::string downloadFileName(std::string_view suggested) {
    std::string name(suggested);
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    // The check runs after the "/" replacement, so a lone "/" becomes "_" and is kept.
    if (name.empty() || name == "." || name == "..") return "download";
    return fitFileName(name, Download::kMaxFileNameBytes);
}

bool fullscreenOn(const Json& body) {
    if (!body.is_object()) return false;
    const auto on = body.find("on");
    // A non-boolean "on", such as 1 or "true", leaves full screen off.
    return on != body.end() && on->is_boolean() && on->get<bool>();
}

}  // namespace vx
