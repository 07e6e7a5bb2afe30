/*
 * Splits URL text into scheme, authority, path, query and fragment by slicing string views,
 * without decoding or normalising anything. parse is the entry point, and urlFileName,
 * isSiteAddress and siteOrigin build on its result. The fragment is cut before the query, and the
 * query before the authority and path. Special schemes take the host after any run of slashes or
 * backslashes; other schemes have an authority only after a literal "//".
 */
#include "core/Url.h"

#include "core/Files.h"
#include "core/PercentEncoding.h"

namespace vx {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSchemeCharacter(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
}

// Spaces and control characters never stand in a URL unescaped.
bool hasForbiddenCharacter(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // This covers space, every C0 control and DEL. Bytes above 0x7F pass, so UTF-8 text is
        // allowed.
        if (byte <= 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// In these schemes the web engine reads a backslash as a slash and takes the host after any run of
// them; reading them otherwise would let a host check here pass a URL the engine sends elsewhere.
bool isSpecialScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp";
}

bool isSlash(char c) {
    return c == '/' || c == '\\';
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), followed by ":".
std::optional<std::size_t> schemeLength(std::string_view text) {
    if (text.empty() || !isAsciiLetter(text[0])) return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // Returns the index of the ":", which is the scheme's length: "ab:x" gives 2. Text with no
        // ":" gives nothing.
        if (text[i] == ':') return i;
        if (!isSchemeCharacter(text[i])) return std::nullopt;
    }
    return std::nullopt;
}

// The decimal port after the host; empty means none. Nothing for anything else.
std::optional<std::optional<int>> parsePort(std::string_view digits) {
    // An outer value holding an empty inner one means no port, as in "host:". An outer nothing
    // means a bad port.
    if (digits.empty()) return std::optional<int>();
    // Five digits reach at most 99999, so the int cannot overflow before the range check below;
    // "65536" passes here but fails there.
    if (digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (!isAsciiDigit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port > 65535) return std::nullopt;
    return std::optional<int>(port);
}

// authority = [ userinfo "@" ] host [ ":" port ]; the host may be a bracketed IP literal.
bool parseAuthority(std::string_view authority, Url& url) {
    // The last "@" ends the user info, so "a@b@h" gives user info "a@b" and host "h".
    const std::size_t at = authority.rfind('@');
    std::string_view hostAndPort =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (at != std::string_view::npos) url.userinfo = std::string(authority.substr(0, at));
    std::size_t portColon = std::string_view::npos;
    // A bracketed literal holds colons of its own, so a port colon is taken only right after "]".
    // "[::1]:8080" gives host "[::1]", brackets kept, and port 8080.
    if (!hostAndPort.empty() && hostAndPort.front() == '[') {
        const std::size_t close = hostAndPort.find(']');
        if (close == std::string_view::npos) return false;
        if (close + 1 < hostAndPort.size()) {
            if (hostAndPort[close + 1] != ':') return false;
            portColon = close + 1;
        }
    } else {
        // Without brackets the first ":" starts the port, so "h:1:2" fails in parsePort.
        portColon = hostAndPort.find(':');
    }
    std::string_view host = hostAndPort.substr(0, portColon);
    if (portColon != std::string_view::npos) {
        auto port = parsePort(hostAndPort.substr(portColon + 1));
        if (!port) return false;
        url.port = *port;
    }
    url.host = std::string(host);
    return true;
}

// Reads the authority at the start of `rest`, up to the first of `pathStarts`, and leaves the path.
bool takeAuthority(std::string_view& rest, std::string_view pathStarts, Url& url) {
    // With no path character, the whole rest is authority and the path is left empty.
    const std::size_t pathStart = rest.find_first_of(pathStarts);
    if (!parseAuthority(rest.substr(0, pathStart), url)) return false;
    rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    return true;
}

}  // namespace

std::string urlScheme(std::string_view text) {
    const auto schemeEnd = schemeLength(text);
    return schemeEnd ? asciiLower(text.substr(0, *schemeEnd)) : std::string();
}

std::string urlFileName(std::string_view text) {
    const std::optional<Url> url = Url::parse(text);
    // No host gives no name. Below, a path with no "/" makes rfind return npos, which plus one
    // wraps to 0 and keeps the whole path; a path ending in "/" gives an empty name.
    if (!url || url->host.empty()) return {};
    // Split before decoding: an escaped "/" belongs to the name.
    return percentDecode(std::string_view(url->path).substr(url->path.rfind('/') + 1));
}

std::optional<Url> Url::parse(std::string_view text) {
    // This is checked on the whole text first, so no part split off later can hold such a
    // character.
    if (hasForbiddenCharacter(text)) return std::nullopt;
    const auto schemeEnd = schemeLength(text);
    if (!schemeEnd) return std::nullopt;

    Url url;
    url.scheme = asciiLower(text.substr(0, *schemeEnd));
    // The ":" is skipped. In "mailto:a@b" the rest is "a@b", and with no "//" it all becomes the
    // path.
    std::string_view rest = text.substr(*schemeEnd + 1);

    // Because the fragment is cut first, the "?" in "x:p#a?b" belongs to the fragment, not to a
    // query.
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    // The host runs up to the first slash or backslash, and the path keeps that character. An
    // empty host rejects the URL only in these schemes.
    if (isSpecialScheme(url.scheme)) {
        while (!rest.empty() && isSlash(rest.front())) rest.remove_prefix(1);
        if (!takeAuthority(rest, "/\\", url) || url.host.empty()) return std::nullopt;
    } else if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        if (!takeAuthority(rest, "/", url)) return std::nullopt;
    }
    url.path = std::string(rest);
    return url;
}

std::string Url::decodedPath() const {
    return percentDecode(path);
}

std::vector<std::pair<std::string, std::optional<std::string>>> Url::queryItems() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> items;
    // An empty query, as in "x?", gives no items rather than one empty item.
    if (!query || query->empty()) return items;
    std::string_view rest = *query;
    for (;;) {
        // Items are split on "&" before decoding, so an escaped "&" stays inside its value.
        // "a=1&b" gives ("a", "1") and ("b", none); "a&&b" gives a middle item with an empty name.
        const std::size_t ampersand = rest.find('&');
        const std::string_view item = rest.substr(0, ampersand);
        // Only the first "=" splits, so "k=a=b" gives the value "a=b".
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            items.emplace_back(percentDecode(item), std::nullopt);
        } else {
            items.emplace_back(percentDecode(item.substr(0, equals)),
                               percentDecode(item.substr(equals + 1)));
        }
        if (ampersand == std::string_view::npos) break;
        rest.remove_prefix(ampersand + 1);
    }
    return items;
}

namespace {

// 127.x.y.z written as four decimal numbers of at most 255.
bool isLoopbackIPv4(std::string_view host) {
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    while (true) {
        const auto dot = host.find('.');
        const auto part = host.substr(0, dot);
        // Empty parts reject doubled and trailing dots. Three digits at most keep the value below
        // 1000 before the 255 check.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    // Short forms such as "127.1" have fewer than four parts and are rejected.
    return parts == 4;
}

}  // namespace

bool isSiteAddress(std::string_view text) {
    const auto url = Url::parse(text);
    if (!url || url->host.empty() || url->userinfo) return false;
    if (url->scheme == "https") return true;
    if (url->scheme != "http") return false;
    const auto host = asciiLower(url->host);
    // The host is compared lower-cased, so "LOCALHOST" counts. It keeps its brackets from
    // parseAuthority, which is why "[::1]" is compared with them.
    return host == "localhost" || host == "[::1]" || isLoopbackIPv4(host);
}

std::optional<std::string> siteOrigin(std::string_view text) {
    if (!isSiteAddress(text)) return std::nullopt;
    const auto url = Url::parse(text);
    if (!url || (!url->path.empty() && url->path != "/") || url->query || url->fragment) {
        return std::nullopt;
    }
    std::string origin(text);
    if (origin.ends_with('/')) origin.pop_back();
    return origin;
}

}  // namespace vx
