/*
 * Checks the site lists the player builds per kind from settings: finding a site's index by name,
 * building search addresses, and replacing a site's home origin through a stored setting. Each
 * test makes a fresh settings file in a temporary folder, so stored values never reach another
 * case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../core/TempFolder.h"
#include "core/Settings.h"
#include "player/PlayerSite.h"

namespace vx {
namespace {

struct IndexCase {
    const char* name;
    PlayerKind kind;
    std::string siteName;
    std::optional<int> index;
};

class SiteIndex : public ::testing::TestWithParam<IndexCase> {};

// Matching ignores case and spaces, and a leading part such as "net" or "prime" is enough. A
// middle part such as "tube" finds nothing, as does a name from the other kind's list. Empty or
// blank text gives index 0.
TEST_P(SiteIndex, MatchesByPrefixWithoutCaseOrSpaces) {
    test::TempFolder folder;
    Settings settings(folder / "settings.json");
    const auto& c = GetParam();
    EXPECT_EQ(siteIndex(PlayerSite::sites(c.kind, settings), c.siteName), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SiteIndex,
    ::testing::Values(IndexCase{"Empty", PlayerKind::watch, "", 0},
                      IndexCase{"InstagramWithSpace", PlayerKind::social, "Instagram ", 1},
                      IndexCase{"Tube", PlayerKind::watch, "tube", std::nullopt},
                      IndexCase{"Prime", PlayerKind::watch, "prime", 1},
                      IndexCase{"PrimeVideoNoSpace", PlayerKind::watch, "PRIMEVIDEO", 1},
                      IndexCase{"YouTubeMusic", PlayerKind::watch, "YouTube Music", 3},
                      IndexCase{"Net", PlayerKind::watch, "net", 0},
                      IndexCase{"OnlySpaces", PlayerKind::social, "   ", 0},
                      IndexCase{"OtherKind", PlayerKind::social, "Netflix", std::nullopt},
                      IndexCase{"Facebook", PlayerKind::social, "face book", 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct SearchCase {
    const char* name;
    int site;
    std::string text;
    std::optional<std::string> address;
};

class SearchAddress : public ::testing::TestWithParam<SearchCase> {};

// The whole text goes into the query. Spaces, &, + and = are percent-encoded, while the
// apostrophe, / and ? are kept. UTF-8 characters are encoded byte by byte, so é becomes %C3%A9.
// Text that is not UTF-8 gives an empty query, and site 2, which has no search, gives nullopt.
TEST_P(SearchAddress, EncodesTheWholeText) {
    test::TempFolder folder;
    Settings settings(folder / "settings.json");
    const auto sites = PlayerSite::sites(PlayerKind::watch, settings);
    const auto& c = GetParam();
    EXPECT_EQ(sites[static_cast<std::size_t>(c.site)].search(c.text), c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SearchAddress,
    ::testing::Values(
        SearchCase{"Plain", 0, "news", "https://www.netflix.com/search?q=news"},
        SearchCase{"Ampersand", 0, "Tom & Jerry",
                   "https://www.netflix.com/search?q=Tom%20%26%20Jerry"},
        SearchCase{"Plus", 3, "c++", "https://www.youtube.com/results?search_query=c%2B%2B"},
        SearchCase{"Equals", 1, "a=b", "https://www.primevideo.com/search/?phrase=a%3Db"},
        SearchCase{"KeptPunctuation", 0, "it's/ok?", "https://www.netflix.com/search?q=it's/ok?"},
        SearchCase{"Unicode", 0, "café", "https://www.netflix.com/search?q=caf%C3%A9"},
        SearchCase{"NotUtf8", 0, std::string("\xff"), "https://www.netflix.com/search?q="},
        SearchCase{"NoSearch", 2, "news", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
    const char* name;
    Json stored;
    std::string home;
};

class SiteOrigin : public ::testing::TestWithParam<OriginCase> {};

// The stored origin replaces the start of site 0's home address, and the path /browse is kept.
// Loopback http with a port is taken, with a trailing slash dropped, and https to any host is
// taken. Plain http to another host, an origin with a path, a file address or a non-text value all
// leave the default.
TEST_P(SiteOrigin, TakesOnlySafeOrigins) {
    test::TempFolder folder;
    Settings settings(folder / "settings.json");
    settings.set(PlayerSite::originKey(PlayerKind::watch, "Netflix"), GetParam().stored);
    EXPECT_EQ(PlayerSite::sites(PlayerKind::watch, settings)[0].url, GetParam().home);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SiteOrigin,
    ::testing::Values(
        OriginCase{"Loopback", "http://127.0.0.1:8080", "http://127.0.0.1:8080/browse"},
        OriginCase{"LoopbackSlash", "http://localhost:9/", "http://localhost:9/browse"},
        OriginCase{"Https", "https://example.com", "https://example.com/browse"},
        OriginCase{"PlainHttp", "http://example.com", "https://www.netflix.com/browse"},
        OriginCase{"WithPath", "https://example.com/x", "https://www.netflix.com/browse"},
        OriginCase{"File", "file:///etc", "https://www.netflix.com/browse"},
        OriginCase{"NotText", 42, "https://www.netflix.com/browse"}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is vx.player, then the kind, then origin, then the site name as given.
TEST(PlayerSite, OriginKeyNamesKindAndSite) {
    EXPECT_EQ(PlayerSite::originKey(PlayerKind::social, "WhatsApp"),
              "vx.player.social.origin.WhatsApp");
}

// Kind names are compared exactly, so capital letters or unknown kinds give nullopt.
TEST(PlayerKind, RawValuesAreExact) {
    EXPECT_EQ(playerKindFromRaw("watch"), PlayerKind::watch);
    EXPECT_EQ(playerKindFromRaw("social"), PlayerKind::social);
    EXPECT_EQ(playerKindFromRaw("Watch"), std::nullopt);
    EXPECT_EQ(playerKindFromRaw("ai"), std::nullopt);
}

}  // namespace
}  // namespace vx
