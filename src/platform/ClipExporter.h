#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/Result.h"

namespace vx {

// Cuts a part of a video into a new MPEG-4 file, upright, re-encoded. Main thread only.
class ClipExporter {
public:
    using Done = std::function<void(Result<void>)>;

    virtual ~ClipExporter() = default;
    // Whether a clip can be made at all (the encoders are there).
    virtual bool available() const = 0;
    // Writes the part of `source` from `startNs` to `endNs` (nanoseconds, within the video) to
    // `output`, which must not exist. Returns at once; `done` runs once, later, on the main thread,
    // with the media framework's own error text on failure, when `output` may be partly written.
    virtual void exportClip(const std::filesystem::path& source, std::int64_t startNs,
                            std::int64_t endNs, const std::filesystem::path& output, Done done) = 0;
};

}  // namespace vx
