#pragma once

#include <memory>

#include "core/Json.h"

namespace vx {

class WebViewController;

// The line to VX Player, which shows social and streaming sites in windows of its own.
class PlayerLink {
public:
    virtual ~PlayerLink() = default;
    // Whether the player may be used (switched on and installed).
    virtual bool isAvailable() const = 0;
    // The controller the player's answers go to; held weakly.
    virtual void setHost(std::weak_ptr<WebViewController> host) = 0;
    // Writes one command; false when the player could not be started or did not take it.
    virtual bool send(const Json& command) = 0;
};

// Stands in while there is no player: never available, takes no command.
class NoPlayerLink final : public PlayerLink {
public:
    bool isAvailable() const override { return false; }
    void setHost(std::weak_ptr<WebViewController> /*host*/) override {}
    bool send(const Json& /*command*/) override { return false; }
};

}  // namespace vx
