#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// A URL split into its parts as written (RFC 3986 syntax: scheme ":" ["//" authority] path
// ["?" query] ["#" fragment]). Nothing is resolved or normalised. In http, https, ws, wss and ftp
// the host is read as the web engine reads it: after any run of slashes and backslashes, up to
// the next one.
struct Url {
    std::string scheme;  // lower-cased
    // The authority's part before "@", as written; none when there is no "@".
    std::optional<std::string> userinfo;
    std::string host;  // empty when there is no authority
    std::optional<int> port;
    std::string path;                     // as written, percent escapes kept
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    // Nothing for text without a valid scheme, or with spaces or control characters.
    static std::optional<Url> parse(std::string_view text);

    // The path with percent escapes decoded.
    std::string decodedPath() const;
    // The query's items in order: name and value decoded ("+" is kept as written); an item with
    // no "=" has no value.
    std::vector<std::pair<std::string, std::optional<std::string>>> queryItems() const;
};

// The scheme `text` starts with, lower-cased (a letter, then letters, digits, "+", "-" or ".", up
// to the first ":"), whatever follows it; empty when it starts with none.
std::string urlScheme(std::string_view text);

// The file name an address suggests: the last segment of its path, percent escapes decoded, without
// query or fragment ("https://h/a/table.csv?v=2" gives "table.csv"); empty for an address with no
// host, a path ending with "/", or text that is no URL.
std::string urlFileName(std::string_view text);

// Whether `text` may be the address of an outside site the program shows: https, or http on a
// loopback host (127.0.0.0/8, "localhost", [::1]), with a host and no user info.
bool isSiteAddress(std::string_view text);

// A site's origin from a setting: a site address (above) with no path beyond "/", no query and no
// fragment, given without its trailing "/"; nothing for any other text.
std::optional<std::string> siteOrigin(std::string_view text);

}  // namespace vx
