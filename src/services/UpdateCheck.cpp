/*
 * Answers the page's update check: the running build text becomes a number up front, the manifest
 * is fetched through the HTTP client from the download page plus the manifest name, and the reply
 * gets the answer on the client's callback whether or not the fetch worked.
 */
#include "services/UpdateCheck.h"

#include <charconv>
#include <memory>
#include <utility>

#include "Version.h"
#include "platform/HttpClient.h"
#include "webhost/PageServices.h"

namespace vx {

namespace {

constexpr int kStatusOk = 200;

}  // namespace

// For example, "+42" gives 42, "12a" gives 0 because the parse must end exactly at the text's end,
// and a number beyond 64 bits gives 0 through from_chars' out-of-range error.
std::int64_t UpdateCheck::buildNumber(std::string_view text) {
    // from_chars takes a "-" but no "+".
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // After the "+" is stripped, "+-5" would otherwise parse as -5.
        if (text.starts_with('-')) return 0;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return number;
}

Json UpdateCheck::answer(std::int64_t build, Json manifest) {
    return Json{{"available", true}, {"build", build}, {"mode", "open"}, {"manifest", manifest}};
}

void UpdateCheck::check(HttpClient& client, std::string_view buildText,
                        const std::string& downloadPage, Reply reply) {
    // The build number is worked out before the request, so the string_view of the build text need
    // not outlive this call.
    client.get(downloadPage + kManifestName, kTimeoutSeconds,
               [build = buildNumber(buildText),
                reply = std::make_shared<Reply>(std::move(reply))](Result<HttpResponse> response) {
                   Json manifest = nullptr;
                   // A transport failure, a status other than 200 or a body that does not parse
                   // all leave the manifest null; the answer is still sent, with "available" true.
                   if (response.ok() && response.value().status == kStatusOk) {
                       manifest = parseJson(response.value().body).value_or(nullptr);
                   }
                   reply->value(answer(build, std::move(manifest)));
               });
}

void addUpdateCheck(PageServices& services, HttpClient& client) {
    services.checkForUpdate = [&client](std::string downloadPage, BridgeCall call) {
        UpdateCheck::check(client, kBuildNumber, downloadPage, std::move(call.reply));
    };
}

}  // namespace vx
