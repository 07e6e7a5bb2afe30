#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "webhost/VideoImport.h"

namespace vx::test {

// A video library that keeps each import waiting until the test answers it.
class FakeVideoImport final : public VideoImport {
public:
    struct Import {
        std::vector<std::filesystem::path> files;
        bool move = true;
        Completion done;
    };
    void importVideos(std::vector<std::filesystem::path> files, bool move,
                      std::shared_ptr<DocStore> /*store*/, Completion done) override {
        imports.push_back(Import{std::move(files), move, std::move(done)});
    }
    std::vector<Import> imports;
};

}  // namespace vx::test
