/*
 * Turns the engine's user agent into the one sent to sites, ending in the program's own suffix.
 */
#include "content/UserAgent.h"

namespace vx {

std::string siteUserAgent(std::string_view engineUserAgent) {
    std::string agent(engineUserAgent);
    const auto version = agent.rfind("Version/");
    // Cuts from the last "Version/" only when "Safari/" follows it, dropping both and everything
    // after. For example, "A Version/1 Safari/2" keeps "A".
    if (version != std::string::npos && agent.find("Safari/", version) != std::string::npos) {
        agent.erase(version);
    }
    while (!agent.empty() && agent.back() == ' ') agent.pop_back();
    // An empty engine string gives the suffix alone, with no leading space.
    return agent.empty() ? kUserAgentSuffix : agent + " " + kUserAgentSuffix;
}

}  // namespace vx
