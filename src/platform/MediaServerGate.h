#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// What the loopback media server does with a request before anything is looked up: only pages
// of the suite, through the secret prefix, may read the large routes. A refusal never says
// which check failed beyond its status.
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
    };

    // Admitted: `status` 0 and the scheme URL the request stands for; refused: the status.
    struct Decision {
        int status = 0;
        std::string schemeURL;
        // The answer names the allowed origin (the request came with it).
        bool allowOrigin = false;
    };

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
