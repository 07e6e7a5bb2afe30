/*
 * Builds each panel kind's site list from a fixed table. sites turns each row into a PanelSite.
 * The base address comes from the row's origin setting when validOrigin accepts it, otherwise from
 * https plus the row's host. The start path and the ask path are then appended to that base. ask
 * later joins a site's ask prefix with the percent-encoded question. The settings are read on
 * every call to sites, so a changed origin shows in the next list.
 */
#include "workspace/PanelSite.h"

#include "core/PercentEncoding.h"
#include "core/Settings.h"
#include "core/Url.h"

namespace vx {

namespace {

// A row of the fixed table: the service's host, the start path, the flag and the ask path.
struct SiteRow {
    const char* name;
    const char* host;
    const char* startPath;
    // Copied unchanged into PanelSite::desktop.
    bool desktop;
    const char* askPath;  // null: the site takes no questions
};

constexpr SiteRow kAiRows[] = {
    {"Claude", "claude.ai", "/new", false, "/new?q="},
    {"ChatGPT", "chatgpt.com", "/", false, "/?q="},
    {"Perplexity", "www.perplexity.ai", "/", false, "/search?q="},
};
constexpr SiteRow kSocialRows[] = {
    {"WhatsApp", "web.whatsapp.com", "/", true, nullptr},
    {"Instagram", "www.instagram.com", "/", false, nullptr},
    {"Facebook", "www.facebook.com", "/", false, nullptr},
};
constexpr SiteRow kWatchRows[] = {
    {"Netflix", "www.netflix.com", "/browse", true, nullptr},
    {"Prime Video", "www.primevideo.com", "/", true, nullptr},
    {"JioHotstar", "www.hotstar.com", "/in", true, nullptr},
    {"YouTube", "www.youtube.com", "/", true, "/results?search_query="},
};
constexpr SiteRow kMailRows[] = {
    {"Gmail", "mail.google.com", "/mail/", true, "/mail/u/0/#search/"},
    {"Outlook", "outlook.live.com", "/mail/", true, nullptr},
    {"Yahoo Mail", "mail.yahoo.com", "/", true, nullptr},
};

// Copies a whole table into a vector, keeping row order.
template <std::size_t N>
std::vector<SiteRow> rows(const SiteRow (&table)[N]) {
    return {std::begin(table), std::end(table)};
}

std::vector<SiteRow> rowsOf(PanelKind kind) {
    switch (kind) {
        case PanelKind::ai:
            return rows(kAiRows);
        case PanelKind::social:
            return rows(kSocialRows);
        case PanelKind::watch:
            return rows(kWatchRows);
        case PanelKind::mail:
            return rows(kMailRows);
    }
    // Reached only for a value outside the listed kinds, which gets no sites.
    return {};
}

}  // namespace

std::optional<std::string> PanelSite::ask(std::string_view question) const {
    if (!askPrefix) return std::nullopt;
    return *askPrefix + percentEncodeQueryValue(question).value_or("");
}

std::vector<PanelSite> PanelSite::sites(PanelKind kind, const Settings& settings) {
    std::vector<PanelSite> sites;
    for (const auto& row : rowsOf(kind)) {
        const Json stored = settings.get(originKey(kind, row.name));
        std::optional<std::string> origin;
        // A setting of any other type, or a text that validOrigin rejects, leaves origin empty, so
        // the row's own host is used.
        if (stored.is_string()) origin = validOrigin(stored.get<std::string>());
        const auto base = origin.value_or(std::string("https://") + row.host);
        std::optional<std::string> askPrefix;
        if (row.askPath) askPrefix = base + row.askPath;
        sites.push_back({row.name, base + row.startPath, row.desktop, std::move(askPrefix)});
    }
    return sites;
}

std::string PanelSite::originKey(PanelKind kind, std::string_view name) {
    // The kind's raw value and the site name go in as they are, so a name with a space keeps it in
    // the key.
    return "vx.panel." + std::string(rawValue(kind)) + ".origin." + std::string(name);
}

std::optional<std::string> PanelSite::validOrigin(const std::string& value) {
    return siteOrigin(value);
}

}  // namespace vx
