#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "content/DocStore.h"
#include "core/Json.h"
#include "core/Settings.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"

namespace vx::test {

// What a page call was answered with.
struct PageAnswer {
    bool answered = false;
    std::optional<Json> value;
    std::optional<std::string> error;

    // The value as text, or "<error: ...>" so a failed expectation shows what came back.
    std::string text() const;
};

// One store over a fresh temporary root, with the suite's pages in `www` and settings of its own.
class DocStoreFixture : public ::testing::Test {
protected:
    // Long enough for any machine; only a hang ever reaches it.
    static constexpr double kHangGuardSeconds = 60;

    DocStoreFixture();
    ~DocStoreFixture() override;

    std::unique_ptr<DocStore> makeStore();
    // Sends a "db" body to `target` (the fixture's store by default) and pumps the main queue
    // until the reply arrives.
    PageAnswer call(Json body, std::optional<OfficeApp> app, DocStore* target = nullptr);
    // The same, built from the usual keys.
    PageAnswer act(const std::string& act, std::optional<OfficeApp> app, const std::string& store,
                   const std::string& key, std::optional<std::string> json = std::nullopt);

    std::filesystem::path storeFolder(std::optional<OfficeApp> app, const std::string& store) const;
    static std::string readFile(const std::filesystem::path& path);
    static void writeFile(const std::filesystem::path& path, const std::string& bytes);
    // File names in a folder, hidden ones too.
    static std::vector<std::string> fileNames(const std::filesystem::path& folder);

    std::filesystem::path tempRoot_;
    std::filesystem::path dataRoot_;
    std::filesystem::path www_;
    ManualClock clock_;
    ManualMainQueue main_{clock_};
    Settings settings_;
    OutstandingWork outstanding_;
    std::unique_ptr<DocStore> store_;
};

}  // namespace vx::test
