#include "content/WebAddress.h"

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

}  // namespace

std::optional<std::string> searchUrl(std::string_view searchPage, std::string_view query) {
    auto page = Url::parse(searchPage);
    if (!page || !isWebScheme(*page) || page->host.empty()) return std::nullopt;
    auto value = percentEncodeUnreserved(query);
    if (!value) return std::nullopt;
    const auto end = searchPage.find_first_of("?#");
    std::string url(searchPage.substr(0, end));
    return url + "?q=" + *value;
}

std::optional<std::string> urlFromInput(std::string_view text, std::string_view searchPage) {
    const auto input = trimmed(text);
    if (input.empty()) return std::nullopt;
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
    if (!parsed) return {};
    std::string host = parsed->host;
    removeAll(host, "www.");
    return host;
}

}  // namespace vx
