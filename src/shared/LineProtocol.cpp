/*
 * Builds and reads the protocol's one-line JSON messages and cuts received bytes into lines;
 * LineBuffer keeps a read's unfinished tail in pending_, and dropping_ carries an overlong line
 * across reads until its line feed.
 */
#include "shared/LineProtocol.h"

#include <utility>

namespace vx {

namespace line_protocol {

std::optional<std::string> messageLine(const Json& message) {
    if (!message.is_object()) return std::nullopt;
    std::string line = compactJson(message);
    line.push_back('\n');
    return line;
}

std::optional<Json> parseMessageLine(std::string_view line) {
    std::optional<Json> value = parseJson(line);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

}  // namespace line_protocol

std::vector<std::string> LineBuffer::append(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t feed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed);
        // The limit is checked before appending, so pending_ never passes it: with a limit of 4,
        // "abc" and then "de\n" drop that whole line.
        if (!dropping_ && pending_.size() + piece.size() > maxLineBytes_) {
            // Let go of what the line held so far, and of its room.
            std::string().swap(pending_);
            dropping_ = true;
        }
        if (!dropping_) pending_.append(piece);
        if (feed == std::string_view::npos) break;
        if (!dropping_) lines.push_back(std::exchange(pending_, std::string()));
        // A line feed ends any dropped line, so the next line starts fresh.
        dropping_ = false;
        bytes.remove_prefix(feed + 1);
    }
    return lines;
}

}  // namespace vx
