#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/SourceTree.h"
#include "webhost/AppContext.h"

namespace vx::test {

// What every test of controllers starts from: the application context over the fake platform,
// with its data, settings, state and temporary folders in a private folder that goes with the
// test, and the suite's pages from the source tree.
class ContextFixture : public ::testing::Test {
protected:
    // Long enough for any machine; only a hang ever reaches it.
    static constexpr double kHangGuardSeconds = 60;

    explicit ContextFixture(const char* folderPrefix = "vx-test-")
        : folder_(makePrivateTempDir(folderPrefix)),
          settings_(folder_ / "settings.json"),
          context_{platform_,
                   Paths{folder_ / "data", folder_ / "config", folder_ / "state",
                         sourceTreeWww(), folder_ / "tmp"},
                   settings_} {}
    ~ContextFixture() override {
        // Closed windows' stores may still be writing into the folder.
        context_.outstandingWork.waitUntilDone(kHangGuardSeconds);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;
    FakePlatform platform_;
    Settings settings_;
    AppContext context_;
};

}  // namespace vx::test
