#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "content/OfficeApp.h"
#include "content/SourceBlobWriter.h"
#include "content/StoreLayout.h"
#include "core/Result.h"

namespace vx {

// The acts "srcBegin", "srcAppend" and "srcEnd" of one store: a page writes a document's source
// in chunks into the app's store "src", and the finished blob replaces the old one in one step.
// Not thread-safe: one store calls it from its own queue only.
class SourceBlobActs {
public:
    explicit SourceBlobActs(const StoreLayout& layout);

    Result<std::string> begin(std::optional<OfficeApp> app, std::string_view key);
    Result<std::string> append(std::optional<OfficeApp> app, std::string_view key,
                               const std::optional<std::string>& b64);
    Result<std::string> end(std::optional<OfficeApp> app, std::string_view key);

    // The blob file of `key` in the app's store "src"; nothing without such a store or for a
    // refused key. Does not look at the disk.
    std::optional<std::filesystem::path> blobFile(std::optional<OfficeApp> app,
                                                  std::string_view key) const;

private:
    // This store's part file for the key: each store writes its own, so two windows writing the
    // same source never write into one file.
    std::optional<std::filesystem::path> partFile(std::optional<OfficeApp> app,
                                                  std::string_view key) const;

    const StoreLayout& layout_;
    const std::string token_;
    // Open sequences by part file path.
    std::unordered_map<std::string, SourceBlobWriter> writing_;
};

}  // namespace vx
