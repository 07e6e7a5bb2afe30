#pragma once

namespace vx {

// What the web views of outside sites (browser tabs, panels, web blocks) name themselves with in
// the engine's user agent, so that sites serve their desktop pages.
inline constexpr const char* kUserAgentSuffix = "Version/18.0 Safari/605.1.15";

}  // namespace vx
