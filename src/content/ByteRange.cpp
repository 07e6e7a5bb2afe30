/*
 * Turns an HTTP "Range" request header into the span of bytes to serve from a file. forRequest
 * strips the "bytes=" unit, takes the first comma-separated range, splits it at '-', and reads
 * each side with decimal after trimming blanks. A missing header, another unit, or a first range
 * that does not split into exactly two parts serves the whole file with partial left false. Only
 * an unsatisfiable span returns nothing.
 */
#include "content/ByteRange.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace vx {

namespace {

constexpr std::string_view kUnitPrefix = "bytes=";

// keepEmpty false drops empty pieces, so "bytes=,0-5" still finds "0-5". keepEmpty true keeps
// them, because an empty side carries meaning: "-500" gives {"", "500"}.
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        const std::string_view part = text.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (keepEmpty || !part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) return parts;
        begin = end + 1;
    }
}

// Empty or all-blank text gives an empty view, which decimal then rejects.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A signed 64-bit decimal: an optional sign, then digits only. Nothing for anything else.
std::optional<std::int64_t> decimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // std::from_chars accepts a leading '-' but not '+', so only the '+' is stripped before
    // parsing.
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // error is set for values outside the int64 range, such as a 20-digit number.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ByteRange> ByteRange::forRequest(std::optional<std::string_view> header,
                                               std::int64_t size) {
    const std::int64_t last = size - 1;
    ByteRange range{0, last, false};
    if (header && header->starts_with(kUnitPrefix)) {
        const auto ranges = split(header->substr(kUnitPrefix.size()), ',', false);
        const auto parts =
            ranges.empty() ? std::vector<std::string_view>{} : split(ranges.front(), '-', true);
        // Exactly two parts are needed; "bytes=1-2-3" has three and serves the whole file.
        if (parts.size() == 2) {
            range.partial = true;
            const auto first = decimal(trimmed(parts[0]));
            const auto second = decimal(trimmed(parts[1]));
            // The suffix form gives the last N bytes. With size 1000, "bytes=-300" gives 700..999,
            // and an N above the size clamps the start to 0. If neither side parses, the result is
            // the whole file but still marked partial.
            if (!first) {
                range.start = second ? std::max<std::int64_t>(0, size - *second) : 0;
                range.end = last;
            } else {
                // With size 1000, "bytes=900-5000" gives 900..999, and "bytes=100-" gives
                // 100..999.
                range.start = *first;
                range.end = second ? std::min(last, *second) : last;
            }
        }
    }
    // With size 1000, "bytes=1000-", "bytes=500-100" and "bytes=-0" (start 1000) all return
    // nothing.
    if (range.end < range.start || range.start >= size) return std::nullopt;
    return range;
}

}  // namespace vx
