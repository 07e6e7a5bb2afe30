#include "platform/MediaServerGate.h"

#include <array>
#include <random>

namespace vx {

namespace {

constexpr int kNoContent = 204;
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

bool isSafeMethod(std::string_view method) {
    return method == "GET" || method == "HEAD";
}

// A list of header names as a preflight asks for them: tokens parted by commas and blanks.
bool isNameList(std::string_view list) {
    for (char c : list) {
        const bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
        if (!token && c != ',' && c != ' ' && c != '\t') return false;
    }
    return true;
}

}  // namespace

MediaServerGate::MediaServerGate(std::uint16_t port, std::string prefix)
    : host_("127.0.0.1:" + std::to_string(port)), prefix_(std::move(prefix)) {}

MediaServerGate::Decision MediaServerGate::admit(const Request& request) const {
    // A name that merely resolves to this machine is how another site's page would reach it.
    if (request.host != host_) return {kForbidden};
    if (request.origin && *request.origin != kAllowedOrigin) return {kForbidden};
    // A preflight comes from the suite's page, for a read the routes answer.
    const bool preflight = request.method == "OPTIONS" && request.origin &&
                           request.preflightMethod && isSafeMethod(*request.preflightMethod);
    if (!preflight && !isSafeMethod(request.method)) return {kMethodNotAllowed};
    const std::string start = "/" + prefix_ + "/";
    if (!request.path.starts_with(start)) return {kNotFound};
    const std::string_view route = request.path.substr(start.size());
    if (!isServedRoute(route)) return {kNotFound};
    Decision decision;
    if (preflight) {
        // Over the scheme a page may send any header it likes; the routes read "Range" alone.
        const std::string_view asked = request.preflightHeaders.value_or("");
        if (!isNameList(asked)) return {kForbidden};
        decision.status = kNoContent;
        decision.preflightFields = {{"Access-Control-Allow-Methods", "GET, HEAD"},
                                    {"Access-Control-Max-Age", "600"}};
        if (!asked.empty()) {
            decision.preflightFields.emplace_back("Access-Control-Allow-Headers", asked);
        }
        return decision;
    }
    decision.schemeURL = std::string(kAllowedOrigin) + "/" + std::string(route);
    if (!request.query.empty()) decision.schemeURL += "?" + std::string(request.query);
    return decision;
}

const std::vector<std::pair<std::string, std::string>>& MediaServerGate::originFields() {
    static const std::vector<std::pair<std::string, std::string>> fields{
        {"Access-Control-Allow-Origin", std::string(kAllowedOrigin)},
        {"Access-Control-Expose-Headers", "Content-Length, Content-Range, Accept-Ranges"},
        {"Vary", "Origin"}};
    return fields;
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
