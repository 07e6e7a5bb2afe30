#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "core/Json.h"

namespace vx {

// Stores copies of video files in the video library.
class VideoImport {
public:
    using Completion = std::function<void(std::vector<Json> videos)>;

    virtual ~VideoImport() = default;
    // Stores `files` in the given order; with `move` off the source files stay where they are.
    // `done` runs once on the main thread with the records of the videos stored.
    virtual void importVideos(std::vector<std::filesystem::path> files, bool move,
                              Completion done) = 0;
};

// Stands in while there is no video library: stores nothing and answers at once with no videos.
class NoVideoImport final : public VideoImport {
public:
    void importVideos(std::vector<std::filesystem::path> /*files*/, bool /*move*/,
                      Completion done) override {
        done({});
    }
};

}  // namespace vx
