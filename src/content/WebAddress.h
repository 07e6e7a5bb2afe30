#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// What typed text opens: a web address as typed, a dotted name behind "https://", else a search
// for the text on `searchPage`. None for text that is empty after trimming, or when the search
// address cannot be formed.
std::optional<std::string> urlFromInput(std::string_view text, std::string_view searchPage);

// `searchPage` (an http or https address) with its query replaced by the one item q = `query`,
// every character outside the unreserved set escaped ("c++" stays "c++" for the search). None
// when the page is no http or https address with a host, or the query is not UTF-8.
std::optional<std::string> searchUrl(std::string_view searchPage, std::string_view query);

// The host of `url` without any "www.", so that a site is the same with and without it; empty
// when `url` has none.
std::string siteKey(std::string_view url);

// An http or https address as the web engine writes it back after loading it: scheme and host in
// lower case (a non-ASCII host in its ASCII form), no default port, "/" for an empty path, a
// backslash in the path read as "/", "." and ".." segments resolved, and characters the engine
// escapes escaped. Any other text is returned as it stands. Two addresses name the same page to the
// engine when their forms are equal.
std::string engineAddress(std::string_view url);

}  // namespace vx
