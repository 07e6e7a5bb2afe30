#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "webhost/PlayerLink.h"

namespace vx::test {

// The player as the test sets it up: available or not, taking commands or not, handing over the
// hosts `sites` names (none without it); it records every command and host it was given.
class RecordingPlayer final : public PlayerLink {
public:
    bool isAvailable() const override { return available; }
    void setHost(std::weak_ptr<WebViewController> host) override { hosts.push_back(host); }
    bool send(const Json& command) override {
        commands.push_back(command);
        return takes;
    }
    std::optional<HandOver> handOver(std::string_view host) const override {
        return sites ? sites(host) : std::nullopt;
    }

    bool available = false;
    bool takes = true;
    std::function<std::optional<HandOver>(std::string_view)> sites;
    std::vector<Json> commands;
    std::vector<std::weak_ptr<WebViewController>> hosts;
};

}  // namespace vx::test
