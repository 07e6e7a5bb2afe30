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

constexpr auto kSchemeRules = std::to_array<SchemeRule>({
    {"vxoffice", {NavigationPolicy::Allow, Handoff::none}},
    {"about", {NavigationPolicy::Allow, Handoff::none}},
    {"blob", {NavigationPolicy::Allow, Handoff::none}},
    {"data", {NavigationPolicy::Allow, Handoff::none}},
    {"http", {NavigationPolicy::Cancel, Handoff::inAppBrowser}},
    {"https", {NavigationPolicy::Cancel, Handoff::inAppBrowser}},
    {"mailto", {NavigationPolicy::Cancel, Handoff::desktop}},
    {"tel", {NavigationPolicy::Cancel, Handoff::desktop}},
});

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The scheme as written: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
std::optional<std::string_view> schemeOf(std::string_view url) {
    auto colon = url.find(':');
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
        if (rule.scheme == *scheme) return rule.decision;
    }
    return {};
}

}  // namespace vx
