#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/PlayerKind.h"

namespace vx {

class Settings;

// One site of a player window's switcher.
struct PlayerSite {
    std::string name;
    std::string url;  // the home address
    // The address before the encoded search text, for sites that search.
    std::optional<std::string> searchPrefix;

    // The address that searches this site for `text`; nothing for a site without search. Text
    // that cannot be encoded searches for the empty text. "&", "=" and "+" are encoded too, so
    // the site gets the whole text.
    std::optional<std::string> search(std::string_view text) const;

    // The kind's sites in their fixed order, each on its origin setting, else the service's own.
    static std::vector<PlayerSite> sites(PlayerKind kind, const Settings& settings);
    // "vx.player.<kind>.origin.<name>": where a site's service is. Only https, or http on a
    // loopback address, with no path beyond "/", is taken.
    static std::string originKey(PlayerKind kind, std::string_view name);
};

// The first site whose name, lower-cased without spaces, is a prefix of `name` so reduced or
// has it as a prefix; nothing when none matches. The empty name matches the first site.
std::optional<int> siteIndex(const std::vector<PlayerSite>& sites, std::string_view name);

}  // namespace vx
