/*
 * Maps a URL to a navigation decision by its scheme alone, matched exactly and case-sensitively
 * against a fixed table. A missing, malformed or unlisted scheme gets the default decision.
 */
#include "webhost/NavigationDecision.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vx {

namespace {

using Handoff = NavigationDecision::Handoff;

struct SchemeRule {
    std::string_view scheme;
    NavigationDecision decision;
};

// Local and embedded-content schemes load in the view. Web links are cancelled and handed to the
// in-app browser, and mail and phone links to the desktop.
constexpr auto kSchemeRules = std::to_array<SchemeRule>({
    {"vxoffice", {NavigationPolicy::allow, Handoff::none}},
    {"about", {NavigationPolicy::allow, Handoff::none}},
    {"blob", {NavigationPolicy::allow, Handoff::none}},
    {"data", {NavigationPolicy::allow, Handoff::none}},
    {"http", {NavigationPolicy::cancel, Handoff::inAppBrowser}},
    {"https", {NavigationPolicy::cancel, Handoff::inAppBrowser}},
    {"mailto", {NavigationPolicy::cancel, Handoff::desktop}},
    {"tel", {NavigationPolicy::cancel, Handoff::desktop}},
});

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The scheme as written: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
std::optional<std::string_view> schemeOf(std::string_view url) {
    auto colon = url.find(':');
    // Example: "mailto:a@b" gives "mailto", while ":x" and "1a:x" give nothing; "c:\dir" gives
    // "c", which no rule lists.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url[0])) {
        return std::nullopt;
    }
    auto scheme = url.substr(0, colon);
    bool wellFormed = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    if (!wellFormed) return std::nullopt;
    return scheme;
}

}  // namespace

NavigationDecision NavigationDecision::forURL(std::string_view url) {
    auto scheme = schemeOf(url);
    if (!scheme) return {};
    for (const auto& rule : kSchemeRules) {
        // An upper-case "HTTP" matches no rule.
        if (rule.scheme == *scheme) return rule.decision;
    }
    return {};
}

}  // namespace vx
