// The Orb of the real program: a command given with "go" survives the page it came from and is
// handed once to the page it goes to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "KvRecords.h"
#include "ProgramSandbox.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;

class ProgramOrbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const char* app : {"doc", "sheets"}) {
            fs::copy_file(sandbox.www() / "desktop" / "orb-go.html",
                          sandbox.www() / app / "index.html", fs::copy_options::overwrite_existing);
        }
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
};

TEST_F(ProgramOrbTest, GoCarriesItsCommandToTheNextPageOnce) {
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(records.waitFor("leaving", kPageTimeoutSeconds)) << "the first page never loaded";

    auto arrived = records.waitFor("arrived", kPageTimeoutSeconds);
    ASSERT_TRUE(arrived) << "the Orb never reached the next page";
    EXPECT_EQ(*arrived, Json({{"page", "vxoffice://app/sheets/index.html"},
                              {"first", "sum column B"},
                              {"second", ""}}));
}

}  // namespace
}  // namespace vx::e2e
