/*
 * Checks MediaServerGate::admit, which decides on each request to the loopback media server.
 * Status 0 admits the request and gives the scheme URL to serve it from, 404 refuses a path, 403 a
 * host or origin, and 405 a method. An OPTIONS preflight gets 204 with allow fields, or an error
 * status. Also checks the shared origin fields, the base URL and how random prefixes are made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/MediaServerGate.h"

namespace vx::test {
namespace {

// A valid 32-hex-character prefix; the request paths below start with exactly this segment.
constexpr const char* kPrefix = "0123456789abcdef0123456789abcdef";

// status 0 means admitted, and only then is schemeURL filled in.
struct GateCase {
    const char* name;
    MediaServerGate::Request request;
    int status;
    std::string schemeURL;
};

// Uses the host and port the gate is built with and the suite's origin, so only path and query
// vary.
MediaServerGate::Request get(std::string_view path, std::string_view query = "") {
    return {.method = "GET",
            .host = "127.0.0.1:8123",
            .origin = "vxoffice://app",
            .path = path,
            .query = query};
}

template <typename Change>
MediaServerGate::Request changed(Change change) {
    MediaServerGate::Request request = get("/0123456789abcdef0123456789abcdef/__vx/video/v1");
    change(request);
    return request;
}

TEST(MediaServerGateTest, OnlyTheSuitesPagesReachTheLargeRoutesThroughThePrefix) {
    const MediaServerGate gate(8123, kPrefix);
    const std::vector<GateCase> cases{
        {"video", get("/0123456789abcdef0123456789abcdef/__vx/video/v1"), 0,
         "vxoffice://app/__vx/video/v1"},
        {"download", get("/0123456789abcdef0123456789abcdef/__vx/download/d-2"), 0,
         "vxoffice://app/__vx/download/d-2"},
        {"source with its query",
         get("/0123456789abcdef0123456789abcdef/__vx/src", "app=docs&key=k"), 0,
         "vxoffice://app/__vx/src?app=docs&key=k"},
        {"media element without an origin", changed([](auto& r) { r.origin.reset(); }), 0,
         "vxoffice://app/__vx/video/v1"},
        {"HEAD", changed([](auto& r) { r.method = "HEAD"; }), 0, "vxoffice://app/__vx/video/v1"},
        // Still encoded: the scheme decodes it as it decodes any path.
        {"an encoded id", get("/0123456789abcdef0123456789abcdef/__vx/video/a%20b"), 0,
         "vxoffice://app/__vx/video/a%20b"},
        {"no prefix", get("/__vx/video/v1"), 404, ""},
        {"another prefix", get("/0123456789abcdef0123456789abcdee/__vx/video/v1"), 404, ""},
        {"prefix only as the start of a name", get("/0123456789abcdef0123456789abcdef0/__vx/src"),
         404, ""},
        {"a page of the suite", get("/0123456789abcdef0123456789abcdef/index.html"), 404, ""},
        {"the deck", get("/0123456789abcdef0123456789abcdef/slides/deck.json"), 404, ""},
        {"no id", get("/0123456789abcdef0123456789abcdef/__vx/video/"), 404, ""},
        {"a path after the id", get("/0123456789abcdef0123456789abcdef/__vx/video/a/b"), 404, ""},
        {"an encoded route", get("/0123456789abcdef0123456789abcdef/__vx%2Fsrc"), 404, ""},
        {"no Host", changed([](auto& r) { r.host.reset(); }), 403, ""},
        {"a name for this machine", changed([](auto& r) { r.host = "localhost:8123"; }), 403, ""},
        {"another port", changed([](auto& r) { r.host = "127.0.0.1:8124"; }), 403, ""},
        {"Host twice", changed([](auto& r) { r.host = "127.0.0.1:8123, 127.0.0.1:8123"; }), 403,
         ""},
        {"another site", changed([](auto& r) { r.origin = "https://example.com"; }), 403, ""},
        {"an opaque origin", changed([](auto& r) { r.origin = "null"; }), 403, ""},
        {"the suite's scheme, another host",
         changed([](auto& r) { r.origin = "vxoffice://other"; }), 403, ""},
        {"POST", changed([](auto& r) { r.method = "POST"; }), 405, ""},
        {"OPTIONS that is no preflight", changed([](auto& r) { r.method = "OPTIONS"; }), 405, ""},
        {"lower-case get", changed([](auto& r) { r.method = "get"; }), 405, ""},
    };
    for (const GateCase& c : cases) {
        const MediaServerGate::Decision decision = gate.admit(c.request);
        EXPECT_EQ(decision.status, c.status) << c.name;
        EXPECT_EQ(decision.schemeURL, c.schemeURL) << c.name;
        // A request that is not a preflight never carries preflight fields, whether admitted or
        // not.
        EXPECT_TRUE(decision.preflightFields.empty()) << c.name;
    }
}

struct PreflightCase {
    const char* name;
    MediaServerGate::Request request;
    int status;
    // The headers allowed, when the preflight is answered and asked for some.
    std::optional<std::string> allowHeaders;
};

// Builds an OPTIONS request asking for GET, with the requested header list given or absent.
MediaServerGate::Request preflight(std::optional<std::string_view> headers,
                                   std::string_view path =
                                       "/0123456789abcdef0123456789abcdef/__vx/video/v1") {
    MediaServerGate::Request request = get(path);
    request.method = "OPTIONS";
    request.preflightMethod = "GET";
    request.preflightHeaders = headers;
    return request;
}

TEST(MediaServerGateTest, PreflightsOfTheSuitesPagesAllowWhatTheyWouldSendOverTheScheme) {
    const MediaServerGate gate(8123, kPrefix);
    const auto with = [](MediaServerGate::Request request, auto change) {
        change(request);
        return request;
    };
    // Requested headers are echoed back as sent. A preflight without an origin gets 405, although
    // a plain GET without one is admitted. A header list holding CR LF is not a token list and
    // gets 403. Paths are checked as for plain requests.
    const std::vector<PreflightCase> cases{
        {"a suffix range", preflight("range"), 204, "range"},
        {"several headers", preflight("if-none-match,range,x-note"), 204,
         "if-none-match,range,x-note"},
        {"no header named", preflight(std::nullopt), 204, std::nullopt},
        {"HEAD", with(preflight("range"), [](auto& r) { r.preflightMethod = "HEAD"; }), 204,
         "range"},
        {"source", preflight("range", "/0123456789abcdef0123456789abcdef/__vx/src"), 204, "range"},
        {"POST asked", with(preflight("range"), [](auto& r) { r.preflightMethod = "POST"; }), 405,
         std::nullopt},
        {"no origin", with(preflight("range"), [](auto& r) { r.origin.reset(); }), 405,
         std::nullopt},
        {"another site", with(preflight("range"), [](auto& r) { r.origin = "https://example.com"; }),
         403, std::nullopt},
        {"another host", with(preflight("range"), [](auto& r) { r.host = "localhost:8123"; }), 403,
         std::nullopt},
        {"a name that is no token", preflight("range\r\nx-a: b"), 403, std::nullopt},
        {"no prefix", preflight("range", "/__vx/video/v1"), 404, std::nullopt},
        {"a page of the suite", preflight("range", "/0123456789abcdef0123456789abcdef/index.html"),
         404, std::nullopt},
    };
    // Preflights never yield a scheme URL.
    for (const PreflightCase& c : cases) {
        const MediaServerGate::Decision decision = gate.admit(c.request);
        EXPECT_EQ(decision.status, c.status) << c.name;
        EXPECT_TRUE(decision.schemeURL.empty()) << c.name;
        std::optional<std::string> allowed;
        bool allowsMethods = false;
        // Allow-Methods must read exactly "GET, HEAD", and must appear only on a 204.
        for (const auto& [name, value] : decision.preflightFields) {
            if (name == "Access-Control-Allow-Headers") allowed = value;
            if (name == "Access-Control-Allow-Methods") allowsMethods = value == "GET, HEAD";
        }
        EXPECT_EQ(allowed, c.allowHeaders) << c.name;
        EXPECT_EQ(allowsMethods, c.status == 204) << c.name;
    }
}

TEST(MediaServerGateTest, EveryAnswerNamesTheSuitesOriginAsTheOneThatMayReadIt) {
    // A static list of field pairs; the test only checks that these two are in it.
    const auto& fields = MediaServerGate::originFields();
    const auto has = [&](const std::string& name, const std::string& value) {
        return std::find(fields.begin(), fields.end(), std::pair{name, value}) != fields.end();
    };
    EXPECT_TRUE(has("Access-Control-Allow-Origin", "vxoffice://app"));
    EXPECT_TRUE(has("Vary", "Origin"));
}

TEST(MediaServerGateTest, BaseNamesTheLoopbackAddressPortAndPrefix) {
    // Loopback address, the port, then the prefix as a single segment ending in '/'.
    EXPECT_EQ(MediaServerGate(8123, kPrefix).base(),
              "http://127.0.0.1:8123/0123456789abcdef0123456789abcdef/");
}

TEST(MediaServerGateTest, PrefixesAre128RandomBitsInHex) {
    std::set<std::string> seen;
    // 50 draws: each is 32 lower-case hex characters (32 × 4 = 128 bits), and no two repeat.
    for (int i = 0; i < 50; ++i) {
        const std::string prefix = MediaServerGate::randomPrefix();
        EXPECT_EQ(prefix.size(), 32u);
        EXPECT_EQ(prefix.find_first_not_of("0123456789abcdef"), std::string::npos) << prefix;
        seen.insert(prefix);
    }
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace vx::test
