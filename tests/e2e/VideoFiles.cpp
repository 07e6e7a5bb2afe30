#include "VideoFiles.h"

#include <string>
#include <vector>

#include "ToolRun.h"

namespace vx::e2e {

bool makeVideo(const std::filesystem::path& file, const VideoSpec& spec) {
    constexpr int kFramesPerSecond = 30;
    // AAC frames of 1024 samples at 44.1 kHz.
    constexpr double kAudioBuffersPerSecond = 44100.0 / 1024.0;
    std::vector<std::string> arguments = {
        "gst-launch-1.0",
        "-q",
        "videotestsrc",
        "pattern=ball",
        "num-buffers=" + std::to_string(static_cast<int>(spec.seconds * kFramesPerSecond)),
        "!",
        "video/x-raw,width=" + std::to_string(spec.width) +
            ",height=" + std::to_string(spec.height) + ",framerate=30/1",
        "!",
        "x264enc",
        "!"};
    if (spec.turned) {
        for (const char* piece : {"taginject", "tags=image-orientation=rotate-90", "!"}) {
            arguments.emplace_back(piece);
        }
    }
    for (const char* piece : {"h264parse", "!", "mp4mux", "name=mux", "!", "filesink"}) {
        arguments.emplace_back(piece);
    }
    arguments.push_back("location=" + file.string());
    if (spec.audio) {
        arguments.insert(
            arguments.end(),
            {"audiotestsrc",
             "num-buffers=" +
                 std::to_string(static_cast<int>(spec.seconds * kAudioBuffersPerSecond)),
             "samplesperbuffer=1024", "!", "audioconvert", "!", "avenc_aac", "!", "mux."});
    }
    return runTool(arguments, 60).has_value() && std::filesystem::exists(file);
}

}  // namespace vx::e2e
