#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Json.h"
#include "core/Reply.h"

namespace vx {

class HttpClient;
struct PageServices;

// Whether a newer version exists is for the start page to decide: the check fetches the update
// manifest from the download page and hands it over, with the running build number, as
// {"available": true, "build": n, "mode": "open", "manifest": the parsed manifest or null}.
// Every call makes a request of its own; nothing is stored, and no error reaches the page.
class UpdateCheck {
public:
    static constexpr const char* kManifestName = "latest-mac.json";
    static constexpr double kTimeoutSeconds = 20;

    // A build number text read as a decimal whole number: an optional "+" or "-", then only
    // digits; anything else, an empty text or one beyond 64 bits gives 0.
    static std::int64_t buildNumber(std::string_view text);

    // The page's answer; `manifest` is null when there is none.
    static Json answer(std::int64_t build, Json manifest);

    // Fetches the manifest next to `downloadPage` and answers `reply` on the main thread. The
    // manifest is the answer's body parsed as JSON, when the server answered 200 with JSON.
    static void check(HttpClient& client, std::string_view buildText,
                      const std::string& downloadPage, Reply reply);
};

// Serves the op "update" (all but the act "install") with this program's build number.
void addUpdateCheck(PageServices& services, HttpClient& client);

}  // namespace vx
