#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "PlatformFixture.h"
#include "RecordingScheme.h"
#include "content/ContentSources.h"
#include "content/LocalScheme.h"

namespace vx::e2e {

// Library files by id, as the video library finds them.
class FileTable final : public FileLookup {
public:
    std::optional<std::filesystem::path> fileURL(const std::string& id) const override {
        auto found = files.find(id);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
    std::map<std::string, std::filesystem::path> files;
};

// A page web view served by the real scheme server over the test pages, with a log of every
// request in between.
class SchemeFixture : public PlatformFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A temporary library file of `size` bytes, byte i being i % 251, served as video `id`.
    void addVideo(const std::string& id, std::size_t size);
    // Shows a web view on the page at `path` (under www).
    void open(const std::string& path);

    std::filesystem::path folder;
    std::shared_ptr<FileTable> videos = std::make_shared<FileTable>();
    std::shared_ptr<LocalScheme> server;
    std::shared_ptr<RecordingScheme> scheme;
    ShownView shown;
};

}  // namespace vx::e2e
