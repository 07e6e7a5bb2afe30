#pragma once

#include <filesystem>
#include <optional>

namespace vx {

// What a video file says of itself.
struct VideoFacts {
    // Seconds; none when the file does not say or the length is not finite.
    std::optional<double> duration;
    // The first video stream's size as it is shown (upright: a stream turned by a quarter turn
    // has its width and height swapped); 0 without a video stream.
    double width = 0;
    double height = 0;
    // The clockwise turn (0, 90, 180 or 270 degrees) that shows the stored picture upright.
    int turnDegrees = 0;
};

// Reads a video file's length and picture size. Blocks while it reads: never on the main thread.
class VideoProbe {
public:
    virtual ~VideoProbe() = default;
    // A file that cannot be read gives empty facts.
    virtual VideoFacts probe(const std::filesystem::path& file) = 0;
};

}  // namespace vx
