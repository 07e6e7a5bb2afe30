#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Json.h"

namespace vx {

class WebViewController;

// The line to VX Player, which shows social and streaming sites in windows of its own.
class PlayerLink {
public:
    // A service whose pages the browser hands to the player: the player's kind ("watch" or
    // "social") and the site's name there.
    struct HandOver {
        std::string kind;
        std::string site;
        bool operator==(const HandOver&) const = default;
    };

    virtual ~PlayerLink() = default;
    // Whether the player may be used (switched on and installed).
    virtual bool isAvailable() const = 0;
    // The controller the player's answers go to; held weakly.
    virtual void setHost(std::weak_ptr<WebViewController> host) = 0;
    // Writes one command; false when the player could not be started or did not take it.
    virtual bool send(const Json& command) = 0;
    // The service whose pages a web address with this host shows, when the player shows them
    // instead; none for any other host.
    virtual std::optional<HandOver> handOver(std::string_view /*host*/) const {
        return std::nullopt;
    }
};

// Stands in while there is no player: never available, takes no command.
class NoPlayerLink final : public PlayerLink {
public:
    bool isAvailable() const override { return false; }
    void setHost(std::weak_ptr<WebViewController> /*host*/) override {}
    bool send(const Json& /*command*/) override { return false; }
};

}  // namespace vx
