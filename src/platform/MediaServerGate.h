#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// What the loopback media server does with a request before anything is looked up: only pages
// of the suite, through the secret prefix, may read the large routes, and their preflights are
// answered so that they read with any header they could send over the scheme. A refusal never
// says which check failed beyond its status.
class MediaServerGate {
public:
    // The only origin whose pages may read the answers (the one the engine sends for them).
    static constexpr std::string_view kAllowedOrigin = "vxoffice://app";

    struct Request {
        std::string_view method;
        std::optional<std::string_view> host;
        std::optional<std::string_view> origin;
        // The path as sent, still percent-encoded, and the query without its "?".
        std::string_view path;
        std::string_view query;
        // A preflight's "Access-Control-Request-Method" and "Access-Control-Request-Headers".
        std::optional<std::string_view> preflightMethod = std::nullopt;
        std::optional<std::string_view> preflightHeaders = std::nullopt;
    };

    // Admitted: `status` 0 and the scheme URL the request stands for; a preflight admitted:
    // status 204 and the header fields that allow the request; refused: the status alone.
    struct Decision {
        int status = 0;
        std::string schemeURL;
        std::vector<std::pair<std::string, std::string>> preflightFields = {};
    };

    // The fields every answer carries, refusals included: the suite's pages read each status as
    // they would over the scheme, never a network error.
    static const std::vector<std::pair<std::string, std::string>>& originFields();

    MediaServerGate(std::uint16_t port, std::string prefix);

    Decision admit(const Request& request) const;

    // "http://127.0.0.1:<port>/<prefix>/": a route's path follows it.
    std::string base() const;

    // 128 random bits as 32 lowercase hexadecimal digits.
    static std::string randomPrefix();

private:
    const std::string host_;
    const std::string prefix_;
};

}  // namespace vx
