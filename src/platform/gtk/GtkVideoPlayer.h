#pragma once

#include "platform/VideoPlayer.h"

namespace vx {

// The player window: the video in a GtkPicture over a GtkMediaFile, with GtkMediaControls below.
// GtkMediaFile shows a recording stored on its side as stored, so the picture is turned here.
class GtkVideoPlayer final : public VideoPlayer {
public:
    void play(Window& parent, const std::filesystem::path& file, double atSeconds, int turnDegrees,
              std::function<void()> closed) override;
};

}  // namespace vx
