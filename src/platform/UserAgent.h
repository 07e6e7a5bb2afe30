#pragma once

#include <string>
#include <string_view>

namespace vx {

// The engine's user agent with its own "Version/... Safari/..." tail replaced by
// `applicationName`, or the name appended when it has no such tail; the name appears once either
// way.
inline std::string userAgentNamed(std::string_view engineUserAgent,
                                  std::string_view applicationName) {
    std::string agent(engineUserAgent);
    const auto version = agent.rfind("Version/");
    if (version != std::string::npos && agent.find("Safari/", version) != std::string::npos) {
        agent.erase(version);
    }
    while (!agent.empty() && agent.back() == ' ') agent.pop_back();
    if (agent.empty()) return std::string(applicationName);
    return agent + " " + std::string(applicationName);
}

}  // namespace vx
