/*
 * Serves the page ops that lead out of the app: opening links, and the update check or its install
 * link.
 */
#include "webhost/LinkOps.h"

#include "core/Url.h"
#include "webhost/AppContext.h"
#include "webhost/DownloadPage.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

// The scheme as the page wrote it: pages must name it in lower case to be served.
std::string_view writtenScheme(std::string_view url) {
    return url.substr(0, url.find(':'));
}

}  // namespace

void serveOpenUrl(BridgeCall call) {
    const auto url = stringMember(call.body, "url");
    // Only a URL that parses is acted on; every call answers "ok" whatever happened.
    if (url && Url::parse(*url)) {
        const auto scheme = writtenScheme(*url);
        if (scheme == "http" || scheme == "https") {
            call.host.openBrowser(*url, std::nullopt, true);
        } else if (scheme == "mailto") {
            call.host.context().platform.openURI(*url);
        }
    }
    call.reply.value("ok");
}

void serveUpdate(BridgeCall call) {
    auto& context = call.host.context();
    const auto page = DownloadPage::address(context.settings);
    if (stringMember(call.body, "act") != "install") {
        // The call is moved to the update check, which answers it; returning here keeps this
        // function from replying a second time.
        context.pageServices.checkForUpdate(page, std::move(call));
        return;
    }
    const auto url = stringMember(call.body, "url");
    // A URL outside the page is ignored, yet the reply is the same.
    if (url && DownloadPage::contains(page, *url)) context.platform.openURI(*url);
    call.reply.value(Json{{"ok", true}});
}

}  // namespace vx
