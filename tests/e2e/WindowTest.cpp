/*
 * End-to-end checks on a shown window. One case renders a test page, saves a snapshot and checks
 * that the file is a PNG of real size and that the window keeps the title set before it. The other
 * closes a window twice and expects its closed callback to run exactly once and the window to end
 * inactive.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "SchemeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

class WindowTest : public SchemeFixture {};

TEST_F(WindowTest, ScreenshotShowsThePage) {
    open("test/screenshot.html");
    shown.window->setTitle("VX Office end-to-end");
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    // A few more frames, so that what the page drew has reached the window.
    pause(0.5);

    std::filesystem::create_directories(outputDir());
    auto png = outputDir() / "window-screenshot.png";
    // Removing any earlier file first makes the checks below test this run's snapshot, not one
    // left over from a previous run.
    std::filesystem::remove(png);
    ASSERT_TRUE(shown.window->saveSnapshot(png));
    auto bytes = readWholeFile(png);
    ASSERT_TRUE(bytes);
    // The first eight bytes must be the PNG file signature.
    EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_GT(bytes->size(), 2000u) << "an empty picture";
    EXPECT_EQ(shown.window->title(), "VX Office end-to-end");
}

TEST_F(WindowTest, ClosingRunsTheClosedCallbackOnce) {
    open("test/sample.txt");
    int closed = 0;
    shown.window->setOnClosed([&] { ++closed; });
    shown.window->close();
    // The second close must not run the callback again; waitFor polls for up to 5 seconds for the
    // count to be exactly one.
    shown.window->close();
    EXPECT_TRUE(waitFor([&] { return closed == 1; }, 5));
    EXPECT_FALSE(shown.window->isActive());
}

}  // namespace
}  // namespace vx::e2e
