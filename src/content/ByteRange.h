#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

// The bytes of a file to answer with, both ends included.
struct ByteRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    // Answered with 206 and a "Content-Range" rather than 200.
    bool partial = false;

    std::int64_t length() const { return end - start + 1; }

    // The range a "Range" header asks of a file of `size` bytes (size above 0): the whole file
    // unless the header is "bytes=" and a first range of two parts; only the first range of a
    // list counts. Nothing when the range cannot be satisfied.
    static std::optional<ByteRange> forRequest(std::optional<std::string_view> header,
                                               std::int64_t size);
};

}  // namespace vx
