#pragma once

#include <filesystem>
#include <functional>

namespace vx {

class Window;

// Plays a video in a window of its own over a program window, with the usual controls.
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    // Shows `file` over `parent`, turned clockwise by `turnDegrees` (0, 90, 180, 270) so it stands
    // upright, from `atSeconds` when that is more than 0, and starts playing once shown. Main
    // thread; `closed` runs once on the main thread when the player window goes.
    virtual void play(Window& parent, const std::filesystem::path& file, double atSeconds,
                      int turnDegrees, std::function<void()> closed) = 0;
};

}  // namespace vx
