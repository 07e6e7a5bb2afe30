// A mail link in a page of the real program goes to the desktop's mail application, found the way
// the desktop finds it (its default application for mailto), and the page stays where it is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "KvRecords.h"
#include "ProgramSandbox.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;
constexpr double kAfterClickTimeoutSeconds = 20;
constexpr const char* kHandlerName = "vx-e2e-mail.desktop";

class ProgramMailLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        fs::copy_file(sandbox.www() / "desktop" / "links.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        folder = makePrivateTempDir("vx-e2e-mail-");
        ASSERT_NO_FATAL_FAILURE(installMailRecorder());
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    // The program's desktop gets a mail application that only notes the addresses it is given.
    void installMailRecorder() {
        const auto recorder = folder / "record-address";
        ASSERT_TRUE(writeFileAtomically(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                                      handed().string() + "'\n")
                        .ok());
        fs::permissions(recorder, fs::perms::owner_all);
        fs::create_directories(sandbox.dataHome() / "applications");
        ASSERT_TRUE(writeFileAtomically(sandbox.dataHome() / "applications" / kHandlerName,
                                        "[Desktop Entry]\nType=Application\nName=Mail recorder\n"
                                        "NoDisplay=true\nMimeType=x-scheme-handler/mailto;\nExec=" +
                                            recorder.string() + " %u\n")
                        .ok());
        fs::create_directories(sandbox.configHome());
        ASSERT_TRUE(writeFileAtomically(sandbox.configHome() / "mimeapps.list",
                                        std::string("[Default Applications]\n"
                                                    "x-scheme-handler/mailto=") +
                                            kHandlerName + "\n")
                        .ok());
    }

    fs::path handed() const { return folder / "handed-addresses.txt"; }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    fs::path folder;
};

TEST_F(ProgramMailLinkTest, AMailLinkGoesToTheMailApplicationAndThePageStays) {
    const std::string page = "vxoffice://app/doc/index.html?click=mail";
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?click=mail"));
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(records.waitFor("linksPage", kPageTimeoutSeconds)) << "the page never loaded";

    // The recorder writes a whole line per address.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto handedText = [&] { return readWholeFile(handed()).value_or(""); };
    while (!handedText().ends_with('\n') && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(handedText(), "mailto:team@example.org?subject=Plan\n");

    // The page that followed the link is still the one that reports a second later.
    auto after = records.waitFor("linksPageAfterClick", kAfterClickTimeoutSeconds);
    ASSERT_TRUE(after) << "the page went away";
    EXPECT_EQ(*after, page);
}

}  // namespace
}  // namespace vx::e2e
