#pragma once

#include "platform/VideoProbe.h"

namespace vx {

// Reads a video's length, size and turn with GStreamer's discoverer.
class GstVideoProbe final : public VideoProbe {
public:
    GstVideoProbe();
    VideoFacts probe(const std::filesystem::path& file) override;
};

}  // namespace vx
