#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"

namespace vx {

// The names of the messages between VX Office and VX Player. Each message is one JSON object on
// one line: commands carry "cmd", events carry "event".
namespace line_protocol {

inline constexpr const char* kCmd = "cmd";
inline constexpr const char* kEvent = "event";

// Commands, VX Office to VX Player.
inline constexpr const char* kActive = "active";
inline constexpr const char* kShow = "show";
inline constexpr const char* kToggle = "toggle";
inline constexpr const char* kHide = "hide";
inline constexpr const char* kFill = "fill";
inline constexpr const char* kQuit = "quit";

// Events, VX Player to VX Office.
inline constexpr const char* kReady = "ready";
inline constexpr const char* kShown = "shown";
inline constexpr const char* kHidden = "hidden";
inline constexpr const char* kBrowser = "browser";
inline constexpr const char* kDownload = "download";

// Keys.
inline constexpr const char* kKind = "kind";
inline constexpr const char* kSite = "site";
inline constexpr const char* kQuery = "query";
inline constexpr const char* kOn = "on";
inline constexpr const char* kHostFrame = "hostFrame";
inline constexpr const char* kUrl = "url";
inline constexpr const char* kPath = "path";
inline constexpr const char* kName = "name";

// The longest command line VX Player takes, line feed excluded: far above the largest command
// VX Office sends (a panel's search text and a frame), and small enough that a line that never
// ends cannot fill its memory.
inline constexpr std::size_t kMaxCommandLineBytes = 1024 * 1024;

// The line of one message: compact JSON (so no raw line feed inside) and one line feed. Nothing
// when the value is not an object.
std::optional<std::string> messageLine(const Json& message);

// One received line as a message: the JSON object it holds, or nothing for anything else (empty,
// not JSON, an array, a lone value). White space around the value, a carriage return included,
// is JSON's own and allowed.
std::optional<Json> parseMessageLine(std::string_view line);

}  // namespace line_protocol

// Splits received bytes into lines at each line feed, across reads: bytes after the last line
// feed wait for the next call. No carriage-return handling of its own. A line longer than the
// buffer's limit is dropped whole, up to and with its line feed, without ever being held: what
// it holds stays under the limit however long a line runs.
class LineBuffer {
public:
    explicit LineBuffer(std::size_t maxLineBytes = std::numeric_limits<std::size_t>::max())
        : maxLineBytes_(maxLineBytes) {}

    // Appends `bytes` and takes out every complete line of at most the limit, without its line
    // feed, in order.
    std::vector<std::string> append(std::string_view bytes);
    // Bytes held after the last line feed.
    std::size_t pendingBytes() const { return pending_.size(); }

private:
    std::size_t maxLineBytes_;
    std::string pending_;
    // Inside a line already past the limit: its bytes up to the next line feed are dropped.
    bool dropping_ = false;
};

}  // namespace vx
