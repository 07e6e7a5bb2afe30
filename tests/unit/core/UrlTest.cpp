/*
 * Tests Url::parse and the helpers urlScheme, urlFileName and isSiteAddress against tables of
 * texts and expected results. parse splits text into a lower-cased scheme, host, optional port,
 * path, optional query and optional fragment, or refuses it. An empty query or fragment differs
 * from an absent one. http and https are read the way the engine would read them, while other
 * schemes keep the generic reading. decodedPath and queryItems decode percent escapes in a parsed
 * url.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/Url.h"

namespace vx {
namespace {

struct UrlCase {
    std::string text;
    std::string scheme;
    std::string host;
    // nullopt when no port is given, including an empty one after the colon.
    std::optional<int> port;
    std::string path;
    // nullopt means there is no question mark; an empty string means one with nothing after it.
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& out, const UrlCase& c) {
    // Lets gtest name a failing case by its text.
    return out << '"' << c.text << '"';
}

class UrlParsing : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParsing, SplitsIntoParts) {
    const UrlCase& expected = GetParam();
    // Empty when parse refuses the text.
    const auto url = Url::parse(expected.text);
    ASSERT_TRUE(url) << expected.text;
    EXPECT_EQ(url->scheme, expected.scheme);
    EXPECT_EQ(url->host, expected.host);
    EXPECT_EQ(url->port, expected.port);
    EXPECT_EQ(url->path, expected.path);
    EXPECT_EQ(url->query, expected.query);
    EXPECT_EQ(url->fragment, expected.fragment);
}

const auto kNone = std::nullopt;

// The fragment starts at the first hash, so later question marks and hashes belong to it. Any user
// part before @ is dropped, and an IPv6 host keeps its brackets. For http and https, backslashes
// count as slashes and any number of slashes, even none, may come before the host. Hence
// evil.example is the host in the web rows, while the last vxoffice row takes app.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlParsing,
    ::testing::Values(
        UrlCase{"vxoffice://app/index.html", "vxoffice", "app", kNone, "/index.html", kNone, kNone},
        UrlCase{"VXOffice://app/x", "vxoffice", "app", kNone, "/x", kNone, kNone},
        UrlCase{"vxoffice://app", "vxoffice", "app", kNone, "", kNone, kNone},
        UrlCase{"vxoffice://app/", "vxoffice", "app", kNone, "/", kNone, kNone},
        UrlCase{"vxoffice://app/sheets/editor.html?id=a%20b&find=x#top", "vxoffice", "app", kNone,
                "/sheets/editor.html", "id=a%20b&find=x", "top"},
        UrlCase{"vxoffice://app/a?", "vxoffice", "app", kNone, "/a", "", kNone},
        UrlCase{"vxoffice://app/a#b?c#d", "vxoffice", "app", kNone, "/a", kNone, "b?c#d"},
        UrlCase{"vxoffice://app?x=1", "vxoffice", "app", kNone, "", "x=1", kNone},
        UrlCase{"vxoffice://app/doc/editor.html?id=\u00e9", "vxoffice", "app", kNone,
                "/doc/editor.html", "id=\u00e9", kNone},
        UrlCase{"mailto:a@b", "mailto", "", kNone, "a@b", kNone, kNone},
        UrlCase{"about:blank", "about", "", kNone, "blank", kNone, kNone},
        UrlCase{"tel:+1-555", "tel", "", kNone, "+1-555", kNone, kNone},
        UrlCase{"file:///etc/passwd", "file", "", kNone, "/etc/passwd", kNone, kNone},
        UrlCase{"https://user:pw@example.com:8443/a/b?x=1#f", "https", "example.com", 8443, "/a/b",
                "x=1", "f"},
        // The host is what follows the user part, whatever the user part looks like.
        UrlCase{"https://app@evil.example/", "https", "evil.example", kNone, "/", kNone, kNone},
        UrlCase{"http://[::1]:8080/v", "http", "[::1]", 8080, "/v", kNone, kNone},
        UrlCase{"http://[::1]/", "http", "[::1]", kNone, "/", kNone, kNone},
        UrlCase{"http://host:/", "http", "host", kNone, "/", kNone, kNone},
        UrlCase{"x-custom+1.a:rest", "x-custom+1.a", "", kNone, "rest", kNone, kNone},
        // Web schemes: the host the engine would go to, whatever the slashes.
        UrlCase{"https://evil.example\\@app/", "https", "evil.example", kNone, "\\@app/", kNone,
                kNone},
        UrlCase{"https:\\\\evil.example/x", "https", "evil.example", kNone, "/x", kNone, kNone},
        UrlCase{"https:evil.example/x", "https", "evil.example", kNone, "/x", kNone, kNone},
        UrlCase{"HTTP:///evil.example?q", "http", "evil.example", kNone, "", "q", kNone},
        // Other schemes keep the generic reading.
        UrlCase{"vxoffice://evil\\@app/", "vxoffice", "app", kNone, "/", kNone, kNone}));

TEST(UrlTest, RefusesTextThatIsNoUrl) {
    // A NUL is built with an explicit length of 10 so it stays in the string. Refused texts
    // include a bad or missing scheme, spaces, control characters and a leading space. A port that
    // is too large or has a letter or sign is refused, as are unclosed or trailing IPv6 brackets
    // and a web scheme with no host.
    const std::string cases[] = {
        "",
        "index.html",
        "/index.html",
        ":x",
        "1abc:x",
        "ab_c:x",
        "http://a b/",
        "http://a/\n",
        "http://a/\t",
        "http://a/\x7f",
        " http://a/",
        std::string("http://a/\0", 10),
        "http://host:99999/",
        "http://host:8a/",
        "http://host:-1/",
        "http://[::1/",
        "http://[::1]x/",
        "https://",
        "http:",
        "https:///?x",
    };
    for (const auto& text : cases) EXPECT_FALSE(Url::parse(text).has_value()) << text;
}

// Policies decide by the scheme of whatever address the engine hands them, which may hold text
// that is no URL after it.
TEST(UrlTest, UrlSchemeIsTheLowerCasedSchemeWhateverFollows) {
    // urlScheme reads only the leading scheme, whatever follows, and gives an empty string when
    // the text does not open with a valid scheme and a colon.
    const struct {
        const char* text;
        const char* scheme;
    } cases[] = {
        {"HTTPS://example.org/a b", "https"},
        {"mailto:team@example.org?subject=a b", "mailto"},
        {"web+app.x-1:thing", "web+app.x-1"},
        {"tel:", "tel"},
        {"1http://example.org", ""},
        {"ht tp://example.org", ""},
        {" http://example.org", ""},
        {":no-scheme", ""},
        {"no colon at all", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(urlScheme(c.text), c.scheme) << c.text;
}

TEST(UrlTest, DecodedPathDecodesEscapes) {
    // Escaped dots decode to two dots that stay in place, and a percent sign without two hex
    // digits after it is kept as it is.
    EXPECT_EQ(Url::parse("vxoffice://app/a%20b/%2E%2E/%C3%A9")->decodedPath(), "/a b/../\u00e9");
    EXPECT_EQ(Url::parse("vxoffice://app/100%")->decodedPath(), "/100%");
}

TEST(UrlTest, FileNameIsThePathsLastSegmentDecoded) {
    // The name is the last path segment, decoded, with query and fragment ignored; an escaped
    // slash becomes part of the name. An empty last segment, no path, schemes like data and
    // mailto, and unparsable text all give an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.org/files/table.csv", "table.csv"},
        {"http://127.0.0.1:8080/data/table.csv?v=2#top", "table.csv"},
        {"https://example.org/page.vxl#part", "page.vxl"},
        {"https://example.org/Q3%20plan.XLSX", "Q3 plan.XLSX"},
        {"https://example.org/a%2Fb.csv", "a/b.csv"},
        {"https://example.org/get?name=x.csv", "get"},
        {"https://example.org/files/", ""},
        {"https://example.org", ""},
        {"https://example.org?x.csv", ""},
        {"data:text/csv,a,b", ""},
        {"mailto:someone@example.org", ""},
        {"not a url/x.csv", ""},
        {"", ""},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(urlFileName(url), name) << url;
}

TEST(UrlTest, QueryItemsDecodeNamesAndValuesInOrder) {
    using Items = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // Names and values are both decoded. An item without an equals sign has no value, only the
    // first equals sign splits, and a plus sign stays a plus sign.
    const auto url =
        Url::parse("vxoffice://app/__vx/src?app=sheets&k%65y=a%20b&flag&=v&k=1+2&a=b=c");
    const Items expected = {{"app", "sheets"}, {"key", "a b"}, {"flag", std::nullopt},
                            {"", "v"},         {"k", "1+2"},   {"a", "b=c"}};
    EXPECT_EQ(url->queryItems(), expected);
    // An empty query and an absent query both give no items.
    EXPECT_EQ(Url::parse("vxoffice://app/x?")->queryItems(), Items{});
    EXPECT_EQ(Url::parse("vxoffice://app/x")->queryItems(), Items{});
}

TEST(UrlTest, SiteAddressesAreHttpsOrLoopbackHttp) {
    // https passes with any host but not with a user part. http passes only for loopback hosts:
    // 127 with four numbers each at most 255, localhost in any case, or [::1]. So three-part,
    // out-of-range and look-alike hosts fail.
    const std::pair<const char*, bool> cases[] = {
        {"https://chat.example.com/new", true},
        {"HTTPS://example.com", true},
        {"http://127.0.0.1:8080/ai", true},
        {"http://127.1.2.3/", true},
        {"http://localhost:9/", true},
        {"http://LocalHost/", true},
        {"http://[::1]:80/", true},
        {"http://example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://127.example.com/", false},
        {"http://127.0.0.256/", false},
        {"http://127.0.0/", false},
        {"https://user@example.com/", false},
        {"ftp://example.com/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(isSiteAddress(text), expected) << text;
}

}  // namespace
}  // namespace vx
