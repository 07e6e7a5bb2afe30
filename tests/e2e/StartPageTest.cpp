#include <gtest/gtest.h>

#include "BridgeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

using StartPageTest = BridgeFixture;

// A new controller starts on the suite's start page, served over the scheme, with a way into
// each of the eight apps; the window's picture is kept for a person to look at.
TEST_F(StartPageTest, ANewWindowShowsTheStartPageWithEveryApp) {
    controller->viewDidLoad();
    ASSERT_TRUE(
        waitForScript("location.href === 'vxoffice://app/index.html' && "
                      "document.readyState === 'complete'"));

    auto links = evaluate(*controller->webView(),
                          "[...document.querySelectorAll('a.app-tile')]"
                          ".map(a => a.getAttribute('href'))")
                     .result;
    ASSERT_TRUE(links);
    EXPECT_EQ(*links, Json::parse(R"(["doc/index.html", "sheets/index.html", "slides/index.html",
        "pdf/index.html", "lumra/index.html", "orb/index.html", "video/index.html",
        "files/index.html"])"));
    EXPECT_FALSE(controller->currentApp()) << "the start page belongs to no app";

    // What the page drew reaches the window some frames later, later still on a busy machine: a
    // blank window compresses to a few kilobytes, the drawn page to many more.
    std::filesystem::create_directories(outputDir());
    auto png = outputDir() / "start-page.png";
    auto drawn = [&] {
        std::filesystem::remove(png);
        auto bytes = window->saveSnapshot(png) ? readWholeFile(png) : std::nullopt;
        return bytes && bytes->size() > 10000;
    };
    EXPECT_TRUE(waitFor(drawn, 30)) << "the window never showed the page";
}

}  // namespace
}  // namespace vx::e2e
