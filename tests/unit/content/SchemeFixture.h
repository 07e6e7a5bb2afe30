#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ContentDoubles.h"
#include "content/LocalScheme.h"
#include "fakes/FakeSchemeTask.h"
#include "fakes/ManualMainQueue.h"

namespace vx::test {

// A scheme server over a fresh temporary folder holding `www`, `incoming` and room for library
// files and source blobs; background work runs at once on the test's thread.
class SchemeFixture : public ::testing::Test {
protected:
    SchemeFixture();
    ~SchemeFixture() override;

    // Writes `bytes` to `path` (folders made as needed) and returns the path.
    std::filesystem::path writeFile(const std::filesystem::path& path, std::string_view bytes);

    // Starts a request, runs what it posted, and returns it.
    std::shared_ptr<FakeSchemeTask> request(const std::string& url, HeaderFields headers = {});
    void start(const std::shared_ptr<FakeSchemeTask>& task);

    std::filesystem::path root;
    std::filesystem::path www;
    std::filesystem::path incoming;

    ManualClock clock;
    ManualMainQueue main{clock};
    InlineWorkQueue background;
    std::shared_ptr<MapFileLookup> videos = std::make_shared<MapFileLookup>();
    std::shared_ptr<MapFileLookup> downloads = std::make_shared<MapFileLookup>();
    std::shared_ptr<FixedDeck> deck = std::make_shared<FixedDeck>();
    std::shared_ptr<RecordingSourceLocator> store = std::make_shared<RecordingSourceLocator>();
    std::shared_ptr<LocalScheme> scheme;
};

// True while this process holds a descriptor open on `path`.
bool isOpenInThisProcess(const std::filesystem::path& path);

// The bytes this thread has read through read-like system calls so far.
std::int64_t bytesReadByThisThread();

}  // namespace vx::test
