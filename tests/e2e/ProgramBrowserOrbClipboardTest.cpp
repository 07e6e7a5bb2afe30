// The "orb" bridge of a browser tab in the real program: a stand-in for the Orb's script, in the
// tab's own Orb world, makes each kind of call and reports the answers to the site's server; the
// test then looks at what the calls left behind (the store, the downloads, the clipboard as
// another program reads it, the editor opened on the new document).
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackReports.h"
#include "LoopbackServer.h"
#include "PlatformFixture.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kTimeoutSeconds = 90;

// A picture of one pixel.
constexpr const char* kDotPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
    "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

std::string sitePage(const std::string& path) {
    if (path.rfind("/orb-drive", 0) == 0) {
        return "<!doctype html><meta charset=utf-8><title>Orb driver</title><body "
               "style=\"font:40px sans-serif;background:#eef3ff\"><h1>The Orb's calls</h1></body>";
    }
    return "<!doctype html><meta charset=utf-8><title>Site " + path +
           "</title><body style=\"font:40px sans-serif;background:#eef3ff\"><h1>Site page " + path +
           "</h1></body>";
}

// Tells the test that the editor opened, and on which document.
std::string editorPage(int port) {
    return "<!doctype html><meta charset=utf-8><title>Editor</title><body><h1>The editor</h1>"
           "<script>fetch('http://127.0.0.1:" +
           std::to_string(port) + "/editor' + location.search, {mode: 'no-cors'});</script></body>";
}

// The files under `root` whose name ends in `ending`.
std::vector<fs::path> filesEndingIn(const fs::path& root, const std::string& ending) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file() && it->path().filename().string().ends_with(ending)) {
            found.push_back(it->path());
        }
    }
    return found;
}

class ProgramBrowserOrbClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(site.port(), 0);
        ASSERT_GT(pictures.port(), 0);
        site.servePages(sitePage);
        fs::copy_file(sandbox.www() / "desktop" / "browser-link.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(
            writeFileAtomically(sandbox.www() / "doc" / "editor.html", editorPage(site.port()))
                .ok());
        // The tabs' Orb is the test's driver.
        fs::create_directories(sandbox.www() / "js");
        fs::copy_file(sandbox.www() / "test" / "orb-drive.js", sandbox.www() / "js" / "orb.js",
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
    }

    std::string siteUrl(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(site.port()) + path;
    }
    std::string driverUrl() {
        return siteUrl("/orb-drive?pictures=" + std::to_string(pictures.port()));
    }
    // The answers reported so far, by call.
    std::map<std::string, Json> answers() {
        std::map<std::string, Json> found;
        for (const auto& body : site.bodies()) {
            auto report = parseJson(body).value_or(Json());
            if (report.is_object() && report["name"].is_string()) {
                found[report["name"].get<std::string>()] = report["answer"];
            }
        }
        return found;
    }
    bool asked(const std::string& prefix) {
        for (const auto& get : site.gets()) {
            if (get.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    // What another program reads from the clipboard ("text" or "image"), as its JSON line.
    std::optional<Json> clipboardAsAnotherProgramReadsIt(const char* mode) {
        const std::string probe = clipboardProbeProgram().string();
        char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(mode), nullptr};
        g_autofree char* out = nullptr;
        g_autoptr(GError) error = nullptr;
        int status = 0;
        if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr,
                          &status, &error)) {
            ADD_FAILURE() << "the clipboard probe did not start: " << error->message;
            return std::nullopt;
        }
        return parseJson(out ? out : "");
    }
    void screenshot(const std::string& name) {
        // The last frames reach the screen first.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ASSERT_TRUE(sandbox.screenshot(name));
    }

    LoopbackReports site;
    LoopbackServer pictures{[](SoupServerMessage* message, const std::string& path, GHashTable*) {
        if (path == "/dot.png") {
            LoopbackServer::answer(message, 200, "image/png",
                                   base64::decodeStrict(kDotPng).value_or(""));
        } else {
            LoopbackServer::answer(message, 404, "text/plain", "");
        }
    }};
    ProgramSandbox sandbox;
    std::shared_ptr<void> display = holdDisplay();
};

TEST_F(ProgramBrowserOrbClipboardTest, TheOrbOfATabReachesTheStoreTheTabsTheClipboardAndTheEditor) {
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + driverUrl()));
    ASSERT_TRUE(sandbox.start());

    // The screenshot's answer comes once the item is written; the picture is on the clipboard.
    ASSERT_TRUE(waitUntil([&] { return answers().count("screenshot") == 1; }, kTimeoutSeconds))
        << Json(site.bodies()).dump();
    screenshot("browserrest-orb-screenshot-toast.png");
    auto answered = answers();
    const Json shot = answered["screenshot"];
    ASSERT_TRUE(shot["value"].is_string()) << shot.dump();
    const auto id = shot["value"].get<std::string>();
    const auto itemText =
        readWholeFile(sandbox.storeRoot() / "orb" / "items" / (id + ".json")).value_or("");
    const auto item = parseJson(itemText).value_or(Json());
    EXPECT_EQ(item["topicId"], "trips");
    EXPECT_EQ(item["pageUrl"], driverUrl());
    EXPECT_EQ(item["title"], "Screenshot: Orb driver");
    const auto clipboard = clipboardAsAnotherProgramReadsIt("image");
    ASSERT_TRUE(clipboard) << "the clipboard could not be read";
    EXPECT_GT(clipboard->value("width", 0), 100) << clipboard->dump();
    EXPECT_GT(clipboard->value("height", 0), 100) << clipboard->dump();

    // The new document opens in the editor, over which the browser left.
    ASSERT_TRUE(waitUntil([&] { return answers().count("newDoc") == 1; }, kTimeoutSeconds))
        << Json(site.bodies()).dump();
    ASSERT_TRUE(waitUntil([&] { return asked("/editor?id="); }, kTimeoutSeconds))
        << Json(site.gets()).dump();
    screenshot("browserrest-orb-editor.png");
    answered = answers();

    EXPECT_EQ(
        answered["caps"],
        (Json{{"value", {{"orb", true}, {"video", true}, {"browser", true}, {"web", true}}}}));
    EXPECT_FALSE(answered["put"].contains("error")) << answered["put"].dump();
    EXPECT_NE(answered["get"].dump().find("Kept by the tab"), std::string::npos)
        << answered["get"].dump();
    // The browser's first opening made a new-tab page; the page's link opened the driver after it.
    const Json tabs = answered["tabs"].value("value", Json());
    ASSERT_TRUE(tabs.is_array() && !tabs.empty()) << answered["tabs"].dump();
    EXPECT_EQ(
        tabs.back(),
        (Json{
            {"n", tabs.size()}, {"title", "Orb driver"}, {"url", driverUrl()}, {"current", true}}));
    EXPECT_EQ(answered["download"], (Json{{"value", "ok"}}));
    const auto fetched = answered["fetch"].value("value", std::string());
    EXPECT_EQ(fetched, "data:image/png;base64," + std::string(kDotPng));
    EXPECT_EQ(answered["newDoc"], (Json{{"value", "ok"}}));

    // The document the editor was opened on is in the store, with the clipping.
    std::string editorQuery;
    for (const auto& get : site.gets()) {
        if (get.rfind("/editor?id=", 0) == 0)
            editorQuery = get.substr(std::string("/editor?id=").size());
    }
    const auto documents = filesEndingIn(sandbox.storeRoot(), editorQuery + ".json");
    ASSERT_EQ(documents.size(), 1u) << editorQuery;
    const auto document = parseJson(readWholeFile(documents[0]).value_or("")).value_or(Json());
    EXPECT_EQ(document["name"], "Clipped here");
    EXPECT_NE(document.value("html", std::string()).find("From the tab"), std::string::npos);

    // The download was the tab's own: the download center kept the file and listed it.
    Json kept;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& record : filesEndingIn(sandbox.storeRoot() / "files", ".json")) {
                kept = parseJson(readWholeFile(record).value_or("")).value_or(Json());
                if (kept.value("name", std::string()) == "notes.bin") return true;
            }
            return false;
        },
        kTimeoutSeconds))
        << Json(site.gets()).dump();
    EXPECT_EQ(kept["source"], siteUrl("/notes.bin"));
    EXPECT_TRUE(fs::is_regular_file(sandbox.storeRoot() / "files" / "downloads" /
                                    (kept.value("id", std::string()) + ".bin")));
}

}  // namespace
}  // namespace vx::e2e
