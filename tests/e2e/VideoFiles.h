#pragma once

#include <filesystem>

namespace vx::e2e {

// A small test video made with GStreamer's command-line tool: H.264 (and AAC) in MPEG-4.
struct VideoSpec {
    double seconds = 4;
    int width = 320;
    int height = 240;
    bool audio = true;
    // Stored on its side, with a quarter turn in the track header, as a phone records portrait.
    bool turned = false;
};

// Writes the video to `file`; false when the tool failed.
bool makeVideo(const std::filesystem::path& file, const VideoSpec& spec);

}  // namespace vx::e2e
