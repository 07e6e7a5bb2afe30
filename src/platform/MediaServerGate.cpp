#include "platform/MediaServerGate.h"

#include <array>
#include <random>

namespace vx {

namespace {

constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;

// The large routes of the scheme; anything else stays on the scheme alone.
constexpr std::string_view kSourceRoute = "__vx/src";
constexpr std::array<std::string_view, 2> kFileRoutes = {"__vx/video/", "__vx/download/"};

bool isServedRoute(std::string_view route) {
    if (route == kSourceRoute) return true;
    for (std::string_view prefix : kFileRoutes) {
        // One id after the route, never a deeper path.
        if (route.size() > prefix.size() && route.starts_with(prefix) &&
            route.find('/', prefix.size()) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

MediaServerGate::MediaServerGate(std::uint16_t port, std::string prefix)
    : host_("127.0.0.1:" + std::to_string(port)), prefix_(std::move(prefix)) {}

MediaServerGate::Decision MediaServerGate::admit(const Request& request) const {
    // A name that merely resolves to this machine is how another site's page would reach it.
    if (request.host != host_) return {kForbidden};
    if (request.origin && *request.origin != kAllowedOrigin) return {kForbidden};
    if (request.method != "GET" && request.method != "HEAD") return {kMethodNotAllowed};
    const std::string start = "/" + prefix_ + "/";
    if (!request.path.starts_with(start)) return {kNotFound};
    const std::string_view route = request.path.substr(start.size());
    if (!isServedRoute(route)) return {kNotFound};
    Decision decision;
    decision.schemeURL = std::string(kAllowedOrigin) + "/" + std::string(route);
    if (!request.query.empty()) decision.schemeURL += "?" + std::string(request.query);
    decision.allowOrigin = request.origin.has_value();
    return decision;
}

std::string MediaServerGate::base() const {
    return "http://" + host_ + "/" + prefix_ + "/";
}

std::string MediaServerGate::randomPrefix() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 255);
    std::string text;
    for (int i = 0; i < 16; ++i) {
        const int byte = pick(device);
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

}  // namespace vx
