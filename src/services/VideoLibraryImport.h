#pragma once

#include "core/MainQueue.h"
#include "core/WorkQueue.h"
#include "services/VideoStore.h"
#include "webhost/VideoImport.h"

namespace vx {

// Brings videos into the library off the main thread, one after the other.
class VideoLibraryImport final : public VideoImport {
public:
    VideoLibraryImport(VideoStore& videos, WorkQueue& background, MainQueue& main)
        : videos_(videos), background_(background), main_(main) {}

    void importVideos(std::vector<std::filesystem::path> files, bool move,
                      std::shared_ptr<DocStore> store, Completion done) override;

private:
    VideoStore& videos_;
    WorkQueue& background_;
    MainQueue& main_;
};

}  // namespace vx
