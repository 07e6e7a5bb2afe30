/*
 * Builds each player kind's fixed list of sites from two static tables, and resolves typed or
 * spoken site names to an index in that list. A site's origin comes from settings when one is
 * stored and accepted. The kind's raw names and window titles are defined here too.
 */
#include "player/PlayerSite.h"

#include "core/PercentEncoding.h"
#include "core/Settings.h"
#include "core/Url.h"

namespace vx {

namespace {

struct SiteRow {
    const char* name;
    const char* host;
    const char* homePath;
    const char* searchPath;  // null: the site has no search
};

constexpr SiteRow kWatchRows[] = {
    {"Netflix", "www.netflix.com", "/browse", "/search?q="},
    {"Prime Video", "www.primevideo.com", "/", "/search/?phrase="},
    {"JioHotstar", "www.hotstar.com", "/in", nullptr},
    {"YouTube", "www.youtube.com", "/", "/results?search_query="},
};
constexpr SiteRow kSocialRows[] = {
    {"WhatsApp", "web.whatsapp.com", "/", nullptr},
    {"Instagram", "www.instagram.com", "/", nullptr},
    {"Facebook", "www.facebook.com", "/", nullptr},
};

// Only ASCII capitals are lowered and only spaces dropped: "Big Screen" reduces to "bigscreen".
std::string reducedName(std::string_view name) {
    std::string reduced;
    for (char c : name) {
        if (c == ' ') continue;
        reduced.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return reduced;
}

}  // namespace

std::string_view rawValue(PlayerKind kind) {
    return kind == PlayerKind::watch ? "watch" : "social";
}

std::optional<PlayerKind> playerKindFromRaw(std::string_view raw) {
    for (PlayerKind kind : kAllPlayerKinds) {
        // The comparison is exact, so "Watch" is no kind.
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

std::string_view windowTitle(PlayerKind kind) {
    return kind == PlayerKind::watch ? "Films & TV" : "Social";
}

std::optional<std::string> PlayerSite::search(std::string_view text) const {
    if (!searchPrefix) return std::nullopt;
    // Text the encoder refuses adds nothing, leaving the bare prefix.
    return *searchPrefix + percentEncodeQueryValue(text).value_or("");
}

std::vector<PlayerSite> PlayerSite::sites(PlayerKind kind, const Settings& settings) {
    std::vector<PlayerSite> sites;
    auto add = [&](const auto& rows) {
        for (const SiteRow& row : rows) {
            const Json stored = settings.get(originKey(kind, row.name));
            std::optional<std::string> origin;
            if (stored.is_string()) origin = siteOrigin(stored.get<std::string>());
            const std::string base = origin.value_or(std::string("https://") + row.host);
            PlayerSite site{row.name, base + row.homePath, std::nullopt};
            // Rows with a null search path leave searchPrefix empty, so search gives none for
            // them.
            if (row.searchPath) site.searchPrefix = base + row.searchPath;
            sites.push_back(std::move(site));
        }
    };
    if (kind == PlayerKind::watch) {
        add(kWatchRows);
    } else {
        add(kSocialRows);
    }
    return sites;
}

std::string PlayerSite::originKey(PlayerKind kind, std::string_view name) {
    // For kind social and name "Big Screen", the key is "vx.player.social.origin.Big Screen"; the
    // name keeps its spaces and case.
    return "vx.player." + std::string(rawValue(kind)) + ".origin." + std::string(name);
}

std::optional<int> siteIndex(const std::vector<PlayerSite>& sites, std::string_view name) {
    const std::string wanted = reducedName(name);
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const std::string candidate = reducedName(sites[i].name);
        // Prefixes work both ways, so "big" and "Big Screen Kids" both pick a site named "Big
        // Screen". The first match in list order wins.
        if (wanted.starts_with(candidate) || candidate.starts_with(wanted)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace vx
