#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/PanelKind.h"

namespace vx {

class Settings;

// One site a floating panel can show: one row of the fixed sites table, with its origin read
// from the settings.
struct PanelSite {
    // Label in the panel's picker, the site's key in settings and in player commands.
    std::string name;
    // The start address.
    std::string url;
    // Shown as a desktop browser sees it; otherwise as a phone does.
    bool desktop = false;
    // The address before the encoded question, for sites that take questions.
    std::optional<std::string> askPrefix;

    // The address that asks this site `question` (not cut here); nothing for a site that takes
    // no questions. A question that cannot be encoded asks with the empty text.
    std::optional<std::string> ask(std::string_view question) const;

    // The kind's sites in table order, each on its origin setting, else the service's own.
    static std::vector<PanelSite> sites(PanelKind kind, const Settings& settings);
    // "vx.panel.<kind>.origin.<name>": where a site's service is, e.g. "https://example.com" or a
    // loopback server for tests. Only https, or http on a loopback address, with no path beyond
    // "/", no query and no fragment, is taken.
    static std::string originKey(PanelKind kind, std::string_view name);
    // The setting's origin without a trailing "/", or nothing when the value is not one.
    static std::optional<std::string> validOrigin(const std::string& value);
};

}  // namespace vx
