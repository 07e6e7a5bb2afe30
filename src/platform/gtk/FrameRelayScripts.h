#pragma once

#include <string>
#include <vector>

namespace vx::frame_relay {

// WebKitGTK does not tell which frame posted a script message, so messages of the page world
// take a detour through a private script world, where each frame reads its own facts
// (location.href, self.origin, window === top, whether it is in a user activation). Page code can
// neither write those facts nor reach the private world's handler.
//
// The page world gets `window.webkit.messageHandlers[NAME].postMessage(body)` from a shim that
// hands the body, as JSON text, to the relay in a DOM event; the relay answers through another.
// The scripts are src/pagescripts/frame-relay-shim.js, frame-relay.js and world-framer.js; these
// functions give them their parameters.

// The private world, and the one handler registered there.
inline constexpr const char* kWorld = "vx-frame-relay";
inline constexpr const char* kHandler = "vxFrameRelay";

// What a relayed message carries: {"name": NAME, "body": JSON text, "frame": {url, origin, top,
// active}}.
inline constexpr const char* kNameKey = "name";
inline constexpr const char* kBodyKey = "body";
inline constexpr const char* kFrameKey = "frame";

// Long texts cross in parts, one after another, each answered before the next goes, so that no
// single hand-over holds the program's main thread for long.
//
// A body longer than kPartLength (UTF-16 code units) goes as several messages, each with the
// members above, a part of the body, the same "parts" token and "last" true on its last part;
// the parts before the last are answered with the empty text, the last one with the answer.
// Messages posted meanwhile leave after its last part.
inline constexpr const char* kPartsKey = "parts";
inline constexpr const char* kLastKey = "last";
inline constexpr int kPartLength = 512 * 1024;

// The answer: a text as itself; any other value as {"json": its JSON text}, which the relay
// parses, so that no value is parsed on the main thread. An answer longer than a part comes as
// {"parts": token, "count": number of parts, "text": whether it is a text rather than JSON}, and
// the relay pulls its parts in order with messages {"pull": token}, each answered with a text.
inline constexpr const char* kAnswerJsonKey = "json";
inline constexpr const char* kAnswerCountKey = "count";
inline constexpr const char* kAnswerTextKey = "text";
inline constexpr const char* kPullKey = "pull";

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
// that every body goes out as {"__vxBody": body, "__vxFrame": {url, origin, top, active}}.
std::string worldFramerScript(const std::vector<std::string>& names);
inline constexpr const char* kWorldBodyKey = "__vxBody";
inline constexpr const char* kWorldFrameKey = "__vxFrame";

}  // namespace vx::frame_relay
