#pragma once

#include <filesystem>

#include "content/ContentSources.h"
#include "content/StoreLayout.h"

namespace vx {

// Finds the source blobs of the documents store under `root` without a store of its own: for a
// scheme server that serves every window (the media server's).
class SourceFiles final : public SourceLocator {
public:
    explicit SourceFiles(std::filesystem::path root) : layout_(std::move(root)) {}

    std::optional<std::filesystem::path> sourceURL(std::optional<OfficeApp> app,
                                                   const std::string& key) const override {
        return layout_.recordFile(app, StoreLayout::kSourceStore, key);
    }

private:
    const StoreLayout layout_;
};

}  // namespace vx
