/*
 * Checks the browser's address handling: turning typed text into an address or a search, building
 * search URLs, site keys, the engine's normalized form of an address and the user-agent text. It
 * also covers time-based ids, and the browser sites read from settings together with the new-tab
 * page built from them. Typed text that is not a web address goes to the search page as a
 * percent-encoded q parameter. A stored setting replaces its default only when the value has the
 * right type and holds an allowed address.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "content/BrowserSites.h"
#include "content/TimeBasedId.h"
#include "content/UserAgent.h"
#include "content/WebAddress.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "platform/UserAgent.h"

namespace vx::test {
namespace {

// This search page serves every case, and its query is replaced by q=.
constexpr const char* kSearch = "https://search.example/search";

// An empty url means that no address results.
struct InputCase {
    const char* name;
    std::string input;
    std::optional<std::string> url;
};

// Prints only the case name, so failing parameters are easy to read.
std::ostream& operator<<(std::ostream& out, const InputCase& row) {
    return out << row.name;
}

class UrlFromInputTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(UrlFromInputTest, TurnsTypedTextIntoAnAddress) {
    EXPECT_EQ(urlFromInput(GetParam().input, kSearch), GetParam().url);
}

// Only http and https addresses are taken as typed. Text with a dot, no blank and no trailing dot
// becomes https with its case kept, and everything else is searched. For example, localhost:3000
// has no dot, so it is searched with the colon escaped as %3A.
INSTANTIATE_TEST_SUITE_P(
    Rules, UrlFromInputTest,
    ::testing::Values(
        InputCase{"Empty", "", std::nullopt}, InputCase{"OnlyWhiteSpace", " \t\n ", std::nullopt},
        InputCase{"WebAddressAsTyped", "https://Example.com/a?b=1", "https://Example.com/a?b=1"},
        InputCase{"HttpWithOneWordHost", "http://intranet/page", "http://intranet/page"},
        InputCase{"TrimmedAddress", "  https://example.com/ \n", "https://example.com/"},
        InputCase{"DottedNameKeepsItsCase", "Example.COM/Path", "https://Example.COM/Path"},
        InputCase{"DottedNameWithPort", "example.com:8080/x", "https://example.com:8080/x"},
        InputCase{"SingleWordIsSearched", "  weather  ", std::string(kSearch) + "?q=weather"},
        InputCase{"PortWithoutDotIsSearched", "localhost:3000",
                  std::string(kSearch) + "?q=localhost%3A3000"},
        InputCase{"SpacedTextIsSearched", "new york.times",
                  std::string(kSearch) + "?q=new%20york.times"},
        InputCase{"TrailingDotIsSearched", "end.", std::string(kSearch) + "?q=end."},
        InputCase{"PlusKeptForTheSearch", "c++", std::string(kSearch) + "?q=c%2B%2B"},
        InputCase{"QuerySeparatorsEscaped", "a&b=c#d", std::string(kSearch) + "?q=a%26b%3Dc%23d"},
        InputCase{"UnicodeEscapedAsUtf8", "café", std::string(kSearch) + "?q=caf%C3%A9"},
        InputCase{"OtherSchemeIsSearched", "ftp://files.example/x",
                  std::string(kSearch) + "?q=ftp%3A%2F%2Ffiles.example%2Fx"},
        InputCase{"JavascriptIsSearched", "javascript:alert(1)",
                  std::string(kSearch) + "?q=javascript%3Aalert%281%29"}),
    [](const auto& info) { return std::string(info.param.name); });

// The search page's own query and fragment are dropped. The page must be http or https, and a term
// that is not valid UTF-8 gives no URL. The vxoffice case shows that urlFromInput fails when the
// search page is not a web address.
TEST(SearchUrlTest, ReplacesThePagesQueryAndNeedsAWebAddress) {
    EXPECT_EQ(searchUrl("https://s.example/search?hl=en#top", "x y"),
              "https://s.example/search?q=x%20y");
    EXPECT_EQ(searchUrl("file:///search", "x"), std::nullopt);
    EXPECT_EQ(searchUrl("not an address", "x"), std::nullopt);
    EXPECT_EQ(urlFromInput("word", "vxoffice://app/search"), std::nullopt);
    EXPECT_EQ(searchUrl(kSearch, "\xff"), std::nullopt);
}

// Every www label is removed, not just a leading one. An address with no host gives the empty key.
TEST(SiteKeyTest, DropsWwwAndNeedsAHost) {
    EXPECT_EQ(siteKey("https://www.example.com/a"), "example.com");
    EXPECT_EQ(siteKey("https://example.com"), "example.com");
    EXPECT_EQ(siteKey("https://news.www.example.com/"), "news.example.com");
    EXPECT_EQ(siteKey("about:blank"), "");
    EXPECT_EQ(siteKey(""), "");
}

// The input is the address given, the url what the engine shows for it.
class EngineAddressTest : public ::testing::TestWithParam<InputCase> {};

// Normalizing a second time must change nothing, so the engine's form is stable.
TEST_P(EngineAddressTest, WritesTheAddressAsTheEngineShowsIt) {
    const std::string shown = GetParam().url.value_or("");
    EXPECT_EQ(engineAddress(GetParam().input), shown);
    // What the engine shows is its own form already.
    EXPECT_EQ(engineAddress(shown), shown);
}

// The three parts escape different characters. The path escapes braces and backticks but keeps the
// apostrophe, the query escapes the apostrophe but keeps the backtick, and the fragment escapes
// the backtick. Escaped dots count as dot segments, so /b/%2E%2e/c/. resolves to /c/. Escapes keep
// their written case, a default port is dropped only for its own scheme, and other schemes and the
// empty address stand unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rules, EngineAddressTest,
    ::testing::Values(
        InputCase{"EmptyPathGetsASlash", "http://a", "http://a/"},
        InputCase{"EmptyPathBeforeAQuery", "https://a.example?q=1", "https://a.example/?q=1"},
        InputCase{"SchemeAndHostLowered", "HTTPS://Example.COM/Path", "https://example.com/Path"},
        InputCase{"DefaultPortDropped", "http://a.example:80/x", "http://a.example/x"},
        InputCase{"HttpsDefaultPortDropped", "https://a.example:443", "https://a.example/"},
        InputCase{"OtherPortKept", "http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        InputCase{"HttpPortOnHttpsKept", "https://a.example:80/", "https://a.example:80/"},
        InputCase{"BackslashesAreSlashes", "http://a.example\\b\\c", "http://a.example/b/c"},
        InputCase{"DotSegmentsResolved", "http://a.example/b/./c/../d", "http://a.example/b/d"},
        InputCase{"EscapedDotsResolved", "http://a.example/b/%2E%2e/c/.", "http://a.example/c/"},
        InputCase{"DotsAboveTheRootStop", "http://a.example/../../x", "http://a.example/x"},
        InputCase{"UnicodePathEscaped", "http://a.example/café?é#é",
                  "http://a.example/caf%C3%A9?%C3%A9#%C3%A9"},
        InputCase{"PathQueryAndFragmentSets", "http://a.example/{x}`'?'`#`'",
                  "http://a.example/%7Bx%7D%60'?%27`#%60'"},
        InputCase{"EscapesKeptAsWritten", "http://a.example/%c3%a9", "http://a.example/%c3%a9"},
        InputCase{"UnicodeHostInAsciiForm", "https://Bücher.example/",
                  "https://xn--bcher-kva.example/"},
        InputCase{"EmptyQueryAndFragmentKept", "http://a.example/x?#", "http://a.example/x?#"},
        InputCase{"OtherSchemeAsItStands", "about:blank", "about:blank"},
        InputCase{"DataAsItStands", "data:text/html,A", "data:text/html,A"},
        InputCase{"NoAddressAsItStands", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// If the engine text already ends in a Version and Safari tail, that tail is replaced by the
// suffix; otherwise the suffix is appended after a blank. Applying it twice changes nothing, and
// an empty base gives the suffix alone.
TEST(UserAgentTest, TheSuffixReplacesTheEnginesTailOnce) {
    EXPECT_EQ(userAgentNamed("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like "
                             "Gecko) Version/60.5 Safari/605.1.15",
                             kUserAgentSuffix),
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
              "Version/18.0 Safari/605.1.15");
    EXPECT_EQ(userAgentNamed("Engine/1.0", kUserAgentSuffix),
              "Engine/1.0 Version/18.0 Safari/605.1.15");
    EXPECT_EQ(userAgentNamed(userAgentNamed("Engine/1.0", kUserAgentSuffix), kUserAgentSuffix),
              "Engine/1.0 Version/18.0 Safari/605.1.15");
    EXPECT_EQ(userAgentNamed("", kUserAgentSuffix), kUserAgentSuffix);
}

// For example, 1700000000000 milliseconds is loyw3v28 in base 36. The prefix v, then that value,
// then the suffix 1234 give vloyw3v281234. The suffix is optional, and a negative time is written
// as 0.
TEST(TimeBasedIdTest, WritesTheTimeInBase36AfterThePrefix) {
    EXPECT_EQ(base36(0), "0");
    EXPECT_EQ(base36(35), "z");
    EXPECT_EQ(base36(36), "10");
    EXPECT_EQ(timeBasedId("v", 1700000000000, "1234"), "vloyw3v281234");
    EXPECT_EQ(timeBasedId("l", 1700000000000), "lloyw3v28");
    EXPECT_EQ(timeBasedId("i", -5), "i0");
}

// --- The browser's sites, from the settings ---------------------------------------------------

class BrowserSitesTest : public ::testing::Test {
protected:
    ~BrowserSitesTest() override { std::filesystem::remove_all(folder_); }

    // folder_ is declared before settings_, so it exists when settings_ is built from it. The
    // destructor removes it.
    std::filesystem::path folder_ = makePrivateTempDir("vx-sites-");
    Settings settings_{folder_ / "settings.json"};
};

TEST_F(BrowserSitesTest, NothingStoredGivesTheDefaults) {
    EXPECT_EQ(BrowserSites::read(settings_).searchPage, BrowserSites::defaults().searchPage);
    // With nothing stored, each part is the default, and the defaults hold eight quick links.
    EXPECT_EQ(BrowserSites::read(settings_).quickLinks.size(), 8u);
    EXPECT_EQ(BrowserSites::read(settings_).assistants, BrowserSites::defaults().assistants);
}

// Each key replaces only its own part. The quick links stay at the defaults when only the search
// page and the assistants are stored.
TEST_F(BrowserSitesTest, StoredSitesReplaceTheDefaults) {
    settings_.set(BrowserSites::kSearchPageKey, "http://127.0.0.1:8080/search");
    settings_.set(BrowserSites::kAssistantsKey,
                  Json::array({{{"name", "Local"}, {"url", "http://127.0.0.1:9/chat"}}}));
    const auto sites = BrowserSites::read(settings_);
    EXPECT_EQ(sites.searchPage, "http://127.0.0.1:8080/search");
    EXPECT_EQ(sites.assistants, (std::vector<NamedSite>{{"Local", "http://127.0.0.1:9/chat"}}));
    EXPECT_EQ(sites.quickLinks, BrowserSites::defaults().quickLinks);
}

// A search page must be a string holding an allowed address. Plain http to a remote host and
// javascript are refused, while the loopback http page in the test above is accepted. A list falls
// back as a whole when it is not an array of name and url objects with allowed string urls, even
// if only one element is wrong.
TEST_F(BrowserSitesTest, StoredValuesOfTheWrongTypeOrPlaceReadAsTheDefaults) {
    const Json badSearchPages[] = {42, Json::array({"https://x.example/search"}),
                                   "http://remote.example/search", "javascript:alert(1)"};
    const Json badLists[] = {"https://x.example/", Json::array({"https://x.example/"}),
                             Json::array({{{"name", "A"}, {"url", 7}}}),
                             Json::array({{{"name", "A"}, {"url", "file:///etc/passwd"}}}),
                             Json::array({{{"name", "A"}, {"url", "https://a.example/"}}, 3})};
    for (const auto& bad : badSearchPages) {
        settings_.set(BrowserSites::kSearchPageKey, bad);
        EXPECT_EQ(BrowserSites::read(settings_).searchPage, BrowserSites::defaults().searchPage)
            << bad;
    }
    for (const auto& bad : badLists) {
        settings_.set(BrowserSites::kQuickLinksKey, bad);
        settings_.set(BrowserSites::kAssistantsKey, bad);
        const auto sites = BrowserSites::read(settings_);
        EXPECT_EQ(sites.quickLinks, BrowserSites::defaults().quickLinks) << bad;
        EXPECT_EQ(sites.assistants, BrowserSites::defaults().assistants) << bad;
    }
}

// Attribute values and link texts are HTML-escaped. Quotes, ampersands and angle brackets become
// entities, so the raw <b> never appears in the page.
TEST_F(BrowserSitesTest, TheNewTabPageSearchesTheSearchPageAndEscapesTheSites) {
    auto sites = BrowserSites::defaults();
    sites.searchPage = "https://s.example/search?x=\"1\"";
    sites.quickLinks = {{"<b>Q&A</b>", "https://q.example/?a=1&b=2"}};
    const auto page = newTabPage(sites);
    EXPECT_NE(page.find("<title>New tab</title>"), std::string::npos);
    EXPECT_NE(page.find("action=\"https://s.example/search?x=&quot;1&quot;\""), std::string::npos);
    EXPECT_NE(page.find("name=\"q\""), std::string::npos);
    EXPECT_NE(
        page.find("<a href=\"https://q.example/?a=1&amp;b=2\">&lt;b&gt;Q&amp;A&lt;/b&gt;</a>"),
        std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace vx::test
