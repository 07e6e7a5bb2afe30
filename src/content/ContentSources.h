#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "content/OfficeApp.h"

namespace vx {

// Finds the source blob file of a document (the documents store implements it).
class SourceLocator {
public:
    virtual ~SourceLocator() = default;
    // The blob file of `key` in the app's "src" store, or nothing when the app has no such store
    // or the key is refused. Does not look at the disk.
    virtual std::optional<std::filesystem::path> sourceURL(std::optional<OfficeApp> app,
                                                           const std::string& key) const = 0;
};

// Finds a stored file by its id (the video library and the stored downloads implement it).
// An id is only ever looked up, never used as a piece of a path.
class FileLookup {
public:
    virtual ~FileLookup() = default;
    virtual std::optional<std::filesystem::path> fileURL(const std::string& id) const = 0;
};

// The presenter's deck as JSON text, when one is being presented.
class DeckSource {
public:
    virtual ~DeckSource() = default;
    virtual std::optional<std::string> payload() const = 0;
};

// Stands in for a store that has nothing yet.
class NoFiles final : public FileLookup {
public:
    std::optional<std::filesystem::path> fileURL(const std::string&) const override { return {}; }
};

class NoDeck final : public DeckSource {
public:
    std::optional<std::string> payload() const override { return {}; }
};

}  // namespace vx
