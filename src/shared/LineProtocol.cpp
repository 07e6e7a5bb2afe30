#include "shared/LineProtocol.h"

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
    // Only the new bytes can hold a line feed; search from where they start.
    std::size_t searchFrom = pending_.size();
    pending_.append(bytes);
    std::size_t start = 0;
    for (std::size_t end = pending_.find('\n', searchFrom); end != std::string::npos;
         end = pending_.find('\n', start)) {
        lines.emplace_back(pending_, start, end - start);
        start = end + 1;
    }
    pending_.erase(0, start);
    return lines;
}

}  // namespace vx
