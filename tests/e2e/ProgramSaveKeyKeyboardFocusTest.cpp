// The save key typed on the real keyboard in the real program reaches the page's save command
// once, also in a page that handles the key itself, as editors written for browsers do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "KvRecords.h"
#include "PlatformFixture.h"
#include "ProgramSandbox.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;

struct SaveKeyCase {
    const char* name;
    const char* path;  // the document page the program restores
};

void PrintTo(const SaveKeyCase& page, std::ostream* out) {
    *out << page.name;
}

class ProgramSaveKeyKeyboardFocusTest : public ::testing::TestWithParam<SaveKeyCase> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        fs::copy_file(sandbox.www() / "desktop" / "save-key.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    // xdotool types into the window that has the display's focus, as a person would.
    static void type(const std::string& keys) {
        ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + keys).c_str()), 0) << keys;
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
};

TEST_P(ProgramSaveKeyKeyboardFocusTest, CtrlSSavesOnce) {
    ASSERT_TRUE(sandbox.restoreWindowOn(GetParam().path));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(records.waitFor("focused", kPageTimeoutSeconds))
        << "the document page never had the keyboard focus";

    // Ctrl+N (New…) after it: once its command is in, every command of the save key is too.
    ASSERT_NO_FATAL_FAILURE(type("ctrl+s"));
    ASSERT_NO_FATAL_FAILURE(type("ctrl+n"));
    auto commands = records.waitFor("commands", kPageTimeoutSeconds, [](const Json& list) {
        return !list.empty() && list.back() == "new";
    });
    ASSERT_TRUE(commands) << "the page never got the New command; it got "
                          << records.get("commands").value_or(Json()).dump();
    EXPECT_EQ(*commands, Json::array({"save", "new"}));
    // The menu's shortcut takes the key before the page: the page's own key handler never sees it.
    RecordProperty("keysSeenByPage", records.get("keys").value_or(Json::array()).dump());

    // The page's last words reach the screen some frames later: a blank window compresses to a
    // few kilobytes, the drawn page to more.
    fs::create_directories(outputDir());
    const auto png = outputDir() / ("program-save-key-" + std::string(GetParam().name) + ".png");
    const std::string import = "import -window root " + png.string();
    EXPECT_TRUE(waitUntil(
        [&] {
            fs::remove(png);
            auto bytes = std::system(import.c_str()) == 0 ? readWholeFile(png) : std::nullopt;
            return bytes && bytes->size() > 10000;
        },
        30))
        << "the window never showed the page";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ProgramSaveKeyKeyboardFocusTest,
    ::testing::Values(SaveKeyCase{"PlainPage", "doc/index.html"},
                      SaveKeyCase{"PageWithItsOwnSaveKey", "doc/index.html?own=1"}),
    [](const ::testing::TestParamInfo<SaveKeyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::e2e
