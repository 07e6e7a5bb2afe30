#pragma once

#include <string>
#include <string_view>

namespace vx {

// What the web views of outside sites (browser tabs, panels, web blocks) add to the engine's user
// agent, so that sites serve their desktop pages.
inline constexpr const char* kUserAgentSuffix = "Version/18.0 Safari/605.1.15";

// The engine's user agent with its own "Version/... Safari/..." tail replaced by the suffix, or
// the suffix appended when it has no such tail; the suffix appears once either way.
std::string siteUserAgent(std::string_view engineUserAgent);

}  // namespace vx
