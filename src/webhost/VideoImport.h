#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/Json.h"

namespace vx {

class DocStore;

// Stores copies of video files in the video library.
class VideoImport {
public:
    using Completion = std::function<void(std::vector<Json> videos)>;

    virtual ~VideoImport() = default;
    // Stores `files` in the given order, their records written through `store` (the calling
    // window's, held until the import ends); with `move` off the source files stay where they are.
    // `done` runs once on the main thread with the records of the videos stored.
    virtual void importVideos(std::vector<std::filesystem::path> files, bool move,
                              std::shared_ptr<DocStore> store, Completion done) = 0;
};

// Stands in while there is no video library: stores nothing and answers at once with no videos.
class NoVideoImport final : public VideoImport {
public:
    void importVideos(std::vector<std::filesystem::path> /*files*/, bool /*move*/,
                      std::shared_ptr<DocStore> /*store*/, Completion done) override {
        done({});
    }
};

}  // namespace vx
