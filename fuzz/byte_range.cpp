// The "Range" header against a file of any size: an answer always lies inside the file.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "content/ByteRange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    FuzzedDataProvider input(data, size);
    // The size is at least 1, so a whole-file answer ends at fileSize - 1 and is never empty; the
    // upper end reaches INT64_MAX, so end and length arithmetic must not overflow.
    const auto fileSize = input.ConsumeIntegralInRange<std::int64_t>(1, INT64_MAX);
    const bool hasHeader = input.ConsumeBool();
    const std::string header = input.ConsumeRemainingBytesAsString();
    const std::optional<std::string_view> asked =
        hasHeader ? std::optional<std::string_view>(header) : std::nullopt;

    const std::optional<ByteRange> range = ByteRange::forRequest(asked, fileSize);
    // With no header there must always be an answer, and it is the whole file rather than a part.
    if (!asked) VX_FUZZ_CHECK(range && !range->partial);
    if (!range) return 0;
    VX_FUZZ_CHECK(range->start >= 0);
    VX_FUZZ_CHECK(range->start <= range->end);
    VX_FUZZ_CHECK(range->end < fileSize);
    VX_FUZZ_CHECK(range->length() > 0);
    // A non-partial answer must span the file exactly; for a file of 10 bytes that is 0 to 9.
    if (!range->partial) VX_FUZZ_CHECK(range->start == 0 && range->end == fileSize - 1);
    return 0;
}
