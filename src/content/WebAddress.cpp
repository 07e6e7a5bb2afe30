#include "content/WebAddress.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <vector>

#include "core/Files.h"
#include "core/PercentEncoding.h"
#include "core/Url.h"

namespace vx {

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool isWebScheme(const Url& url) {
    return url.scheme == "http" || url.scheme == "https";
}

void removeAll(std::string& text, std::string_view part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

std::string escapedWhere(std::string_view text, bool (*escape)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Controls, space, DEL and every non-ASCII byte are escaped byte by byte, so a two-byte
        // UTF-8 character such as C3 A9 becomes "%C3%A9".
        if (byte <= 0x20 || byte >= 0x7F || escape(byte)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

bool isOneOf(unsigned char byte, std::string_view set) {
    return set.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The characters, besides controls, spaces and non-ASCII, that the engine escapes in each part.
bool escapedInPath(unsigned char byte) {
    return isOneOf(byte, "\"#<>?`{}");
}
bool escapedInQuery(unsigned char byte) {
    return isOneOf(byte, "\"#<>'");
}
bool escapedInFragment(unsigned char byte) {
    return isOneOf(byte, "\"<>`");
}

// A host in lower case; with non-ASCII letters in its ASCII (IDNA) form, or lower-cased as written
// when it has none.
std::string engineHost(std::string_view host) {
    // A bracketed IPv6 literal stays as written; any other host is percent-decoded first, so an
    // escaped non-ASCII name still goes through IDNA.
    const std::string decoded = host.starts_with('[') ? std::string(host) : percentDecode(host);
    const bool ascii = std::all_of(decoded.begin(), decoded.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return asciiLower(decoded);
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) return asciiLower(decoded);
    // Four bytes per input byte plus 64 is the room given. An ASCII form that does not fit sets a
    // failure status and falls back below like any other error.
    std::string out(decoded.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, decoded.data(), static_cast<int32_t>(decoded.size()),
                               out.data(), static_cast<int32_t>(out.size()), &info, &status);
    uidna_close(idna);
    // Any ICU failure or IDNA error flag, such as a failed bidi or joiner check, keeps the decoded
    // host lower-cased rather than rejecting the address.
    if (U_FAILURE(status) || info.errors != 0) return asciiLower(decoded);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

bool isSingleDot(std::string_view segment) {
    return segment == "." || asciiLower(segment) == "%2e";
}

bool isDoubleDot(std::string_view segment) {
    const std::string lower = asciiLower(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// The path with backslashes read as slashes and its dot segments resolved; "/" when empty.
std::string enginePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    // The leading slash is dropped so that the first segment is the text after it; each output
    // segment gets its slash back when joined.
    if (rest.starts_with('/')) rest.remove_prefix(1);
    for (;;) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        if (isDoubleDot(segment)) {
            if (!segments.empty()) segments.pop_back();
            // A ".." drops the segment before it (nothing at the root). When it is last, an empty
            // segment keeps a trailing slash: "/a/b/.." gives "/a/".
            if (last) segments.emplace_back();
        } else if (isSingleDot(segment)) {
            if (last) segments.emplace_back();
        } else {
            // Empty segments from "//" are kept, so "/a//b" stays as it is.
            segments.push_back(segment);
        }
        if (last) break;
        rest.remove_prefix(slash + 1);
    }
    std::string out;
    for (const auto segment : segments) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

}  // namespace

std::string engineAddress(std::string_view text) {
    const auto url = Url::parse(text);
    // Text that does not parse, or that has another scheme, is returned byte for byte.
    if (!url || !isWebScheme(*url)) return std::string(text);
    const int defaultPort = url->scheme == "https" ? 443 : 80;
    std::string out = url->scheme + "://";
    if (url->userinfo) out += *url->userinfo + "@";
    out += engineHost(url->host);
    if (url->port && *url->port != defaultPort) out += ":" + std::to_string(*url->port);
    // Dot segments are resolved before escaping, so "%2e" still counts as a dot. "%" is in no
    // escape set, so escapes already present pass through unchanged.
    out += escapedWhere(enginePath(url->path), escapedInPath);
    if (url->query) out += "?" + escapedWhere(*url->query, escapedInQuery);
    if (url->fragment) out += "#" + escapedWhere(*url->fragment, escapedInFragment);
    return out;
}

std::optional<std::string> searchUrl(std::string_view searchPage, std::string_view query) {
    auto page = Url::parse(searchPage);
    // Only an http or https page with a host can carry the search.
    if (!page || !isWebScheme(*page) || page->host.empty()) return std::nullopt;
    auto value = percentEncodeUnreserved(query);
    if (!value) return std::nullopt;
    const auto end = searchPage.find_first_of("?#");
    std::string url(searchPage.substr(0, end));
    // Any query or fragment of the page is cut off before "?q=" is added, so a page ending in
    // "?x=1#top" loses both.
    return url + "?q=" + *value;
}

std::optional<std::string> urlFromInput(std::string_view text, std::string_view searchPage) {
    const auto input = trimmed(text);
    if (input.empty()) return std::nullopt;
    // A web address with a host is opened exactly as typed, minus surrounding blanks.
    if (auto url = Url::parse(input); url && isWebScheme(*url) && !url->host.empty()) {
        return std::string(input);
    }
    const bool spaced = input.find_first_of(" \t\n\r\f\v") != std::string_view::npos;
    if (!spaced && input.find('.') != std::string_view::npos && input.back() != '.') {
        std::string guess = "https://" + std::string(input);
        if (auto url = Url::parse(guess); url && url->host.find('.') != std::string::npos) {
            return guess;
        }
    }
    return searchUrl(searchPage, input);
}

std::string siteKey(std::string_view url) {
    auto parsed = Url::parse(url);
    // An unparsable address has no site and gives the empty key.
    if (!parsed) return {};
    std::string host = parsed->host;
    removeAll(host, "www.");
    return host;
}

}  // namespace vx
