#pragma once

#include "webhost/VideoImport.h"

namespace vx {

// Stands in while there is no video library: stores nothing and answers at once with no videos.
class NoVideoImport final : public VideoImport {
public:
    void importVideos(std::vector<std::filesystem::path> /*files*/, bool /*move*/,
                      Completion done) override {
        done({});
    }
};

}  // namespace vx
