/*
 * Hands mailto and tel links to the system through the platform, with file attachments stripped
 * from their query; offer() takes only navigations with a user gesture, not from a frame marked as
 * a subframe, and acts on each gesture at most once.
 */
#include "webhost/DesktopHandoff.h"

#include <string_view>

#include "core/Files.h"
#include "core/PercentEncoding.h"
#include "core/Url.h"
#include "platform/Platform.h"

namespace vx {

namespace {

bool attachesFiles(std::string_view item) {
    // Only the name before "=" counts, percent-decoded and lower-cased, so "Attach=x" and
    // "%61ttach=x" match too.
    const std::string name = asciiLower(percentDecode(item.substr(0, item.find('='))));
    return name == "attach" || name == "attachment";
}

// The query without its file attachments; the other items keep their order and spelling.
std::string withoutAttachments(std::string_view query) {
    std::string kept;
    while (true) {
        const auto end = query.find('&');
        const std::string_view item = query.substr(0, end);
        // Empty items, as from "a&&b", are dropped as well.
        if (!item.empty() && !attachesFiles(item)) {
            if (!kept.empty()) kept += '&';
            kept += item;
        }
        if (end == std::string_view::npos) return kept;
        query.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<std::string> DesktopHandoff::addressFor(std::string_view url) {
    const std::string scheme = urlScheme(url);
    if (scheme != "mailto" && scheme != "tel") return std::nullopt;
    const auto fragment = url.find('#');
    const std::string_view beforeFragment = url.substr(0, fragment);
    const auto question = beforeFragment.find('?');
    // Without a query the address goes out unchanged, fragment included.
    if (question == std::string_view::npos) return std::string(url);
    std::string address(beforeFragment.substr(0, question));
    const std::string query = withoutAttachments(beforeFragment.substr(question + 1));
    if (!query.empty()) address += "?" + query;
    if (fragment != std::string_view::npos) address += url.substr(fragment);
    return address;
}

bool DesktopHandoff::offer(const NavigationAction& action) {
    if (!action.userGesture || action.isMainFrame == false) return false;
    // A gesture at or before the last one acted on is refused, so one gesture that starts several
    // navigations hands off only the first.
    if (lastGesture_ && *action.userGesture <= *lastGesture_) return false;
    const auto address = addressFor(action.url);
    if (!address) return false;
    lastGesture_ = action.userGesture;
    platform_.openURI(*address);
    return true;
}

}  // namespace vx
