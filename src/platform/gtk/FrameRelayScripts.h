#pragma once

#include <string>
#include <vector>

namespace vx::frame_relay {

// WebKitGTK does not tell which frame posted a script message, so messages of the page world
// take a detour through a private script world, where each frame reads its own facts
// (location.href, self.origin, window === top). Page code can neither write those facts nor
// reach the private world's handler.
//
// The page world gets `window.webkit.messageHandlers[NAME].postMessage(body)` from a shim that
// hands the body, as JSON text, to the relay in a DOM event; the relay answers through another.
// The scripts are src/pagescripts/frame-relay-shim.js, frame-relay.js and world-framer.js; these
// functions give them their parameters.

// The private world, and the one handler registered there.
inline constexpr const char* kWorld = "vx-frame-relay";
inline constexpr const char* kHandler = "vxFrameRelay";

// What a relayed message carries: {"name": NAME, "body": JSON text, "frame": {url, origin, top}}.
inline constexpr const char* kNameKey = "name";
inline constexpr const char* kBodyKey = "body";
inline constexpr const char* kFrameKey = "frame";

// How long the shim keeps offering a message to a relay that is not there yet (a frame whose
// scripts have not run), before the page's promise is rejected.
inline constexpr int kDeliveryTimeoutMs = 5000;
inline constexpr const char* kUndeliveredError = "The message could not be delivered";

// Page world, every frame, document start: defines the handlers `names` for the page.
std::string pageShimScript(const std::vector<std::string>& names);

// The private world, every frame, document start.
std::string relayScript();

// A named world runs only the program's own scripts, so its frames read their facts themselves:
// this script (that world, every frame, document start) wraps the engine's handlers `names` so
// that every body goes out as {"__vxBody": body, "__vxFrame": {url, origin, top}}.
std::string worldFramerScript(const std::vector<std::string>& names);
inline constexpr const char* kWorldBodyKey = "__vxBody";
inline constexpr const char* kWorldFrameKey = "__vxFrame";

}  // namespace vx::frame_relay
