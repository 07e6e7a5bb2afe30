// A mail link in a page of the real program goes to the desktop's mail application, found the way
// the desktop finds it (its default application for mailto), when the user follows it: once per
// click, without the files the address asks to attach, and the page stays where it is. What the
// page does on its own reaches no application.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "KvRecords.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;
constexpr double kAfterClickTimeoutSeconds = 20;

class ProgramMailLinkPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        fs::copy_file(sandbox.www() / "desktop" / "mail-link.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        folder = makePrivateTempDir("vx-e2e-mail-");
        ASSERT_TRUE(sandbox.recordHandedAddresses({"mailto", "tel"}, handed()));
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    fs::path handed() const { return folder / "handed-addresses.txt"; }
    std::string handedText() const { return readWholeFile(handed()).value_or(""); }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    std::shared_ptr<void> display = holdDisplay();
    fs::path folder;
};

TEST_F(ProgramMailLinkPointerTest, AMailLinkGoesToTheMailApplicationAndThePageStays) {
    const std::string page = "vxoffice://app/doc/index.html";
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
    ASSERT_TRUE(sandbox.start());
    // A second after the page's own tries: by then they would have reached the recorder.
    ASSERT_TRUE(records.waitFor("mailLinkPage", kPageTimeoutSeconds)) << "the page never loaded";
    std::vector<unsigned long> windows;
    ASSERT_TRUE(waitUntil(
        [&] {
            windows = pageWindowsOf(sandbox.pid());
            return !windows.empty();
        },
        kPageTimeoutSeconds));
    EXPECT_EQ(handedText(), "") << "the page reached the desktop on its own";

    // The link covers the page: the user clicks it.
    ASSERT_EQ(sandbox.runTool({"xdotool", "mousemove", "--window", std::to_string(windows.back()),
                               "240", "320", "click", "1"}),
              0);
    // The recorder writes a whole line per address; the page's second address of the same click
    // is decided well before it says where it is, a second later.
    EXPECT_TRUE(waitUntil([&] { return handedText().ends_with('\n'); }, kAfterClickTimeoutSeconds));
    auto after = records.waitFor("mailLinkAfterClick", kAfterClickTimeoutSeconds);
    ASSERT_TRUE(after) << "the page went away";
    EXPECT_EQ(*after, page);
    EXPECT_EQ(handedText(), "mailto:team@example.org?subject=Plan&body=Hi\n");
}

}  // namespace
}  // namespace vx::e2e
