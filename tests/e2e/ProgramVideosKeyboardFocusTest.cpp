// Videos in the real program, as the video app's page brings them in, plays and saves them: files a
// page hands over, files the user picks in the desktop's own chooser (typed in as a person would),
// a <video> of the page playing each, and a copy saved where the user types.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "LoopbackReports.h"
#include "PageSteps.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "ToolRun.h"
#include "VideoFiles.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/Json.h"
#include "core/PrivateTempDir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kStepSeconds = 60;
// A cut starts at the key frame at or before the asked start, so it runs a little longer.
constexpr double kCutSlackSeconds = 0.15;

class ProgramVideosKeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const char* tool : {"xdotool", "import", "gst-launch-1.0"}) {
            if (!toolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        ASSERT_GT(reports_.port(), 0);
        places_ = makePrivateTempDir("vx-e2e-videos-");
        fs::copy_file(sandbox_.www() / "desktop" / "videos.html",
                      sandbox_.www() / "video" / "index.html",
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(
            sandbox_.restoreWindowOn("video/index.html?report=" + std::to_string(reports_.port())));
        ASSERT_TRUE(sandbox_.start());
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox_.output();
        std::error_code ignored;
        if (!places_.empty()) fs::remove_all(places_, ignored);
    }

    // Hands the page its next step and gives what it reported for it.
    Json step(const Json& what) { return steps_.step(what, kStepSeconds); }
    int nextStep() const { return steps_.nextStep(); }
    int handOut(const Json& what) { return steps_.handOut(what); }
    std::optional<Json> reportFor(int n) const { return steps_.reportFor(n); }

    // The library's video records, by id (the store also holds the app's sample notes).
    std::map<std::string, Json> records() const {
        std::map<std::string, Json> found;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(sandbox_.storeRoot() / "video" / "docs", error)) {
            auto record = parseJson(readWholeFile(entry.path()).value_or(""));
            if (record && record->is_object() && record->contains("id") && record->contains("ext"))
                found[(*record)["id"].get<std::string>()] = *record;
        }
        return found;
    }
    fs::path libraryFile(const Json& record) const {
        return sandbox_.storeRoot() / "video" / "files" /
               (record["id"].get<std::string>() + "." + record["ext"].get<std::string>());
    }

    // Keys typed where the display's focus is, as a person would.
    static void press(const std::string& keys) {
        ASSERT_TRUE(runTool({"xdotool", "key", "--clearmodifiers", keys})) << keys;
    }
    static void type(const std::string& text) {
        ASSERT_TRUE(runTool({"xdotool", "type", "--delay", "30", text})) << text;
    }
    void focusWindowTitled(const std::string& title) {
        ASSERT_TRUE(focusShownWindowTitled(sandbox_.pid(), title, kStepSeconds))
            << "no window titled " << title;
    }
    static void screenshot(const std::string& name) {
        fs::create_directories(outputDir());
        EXPECT_TRUE(runTool({"import", "-window", "root", (outputDir() / name).string()}));
    }
    static void settle(double seconds) {
        waitUntil([] { return false; }, seconds);
    }

    // Checks that the page's <video> played the library video of `record`.
    void expectPlays(const Json& record) {
        const Json played =
            step({{"play", "/__vx/video/" + record["id"].get<std::string>()}, {"seekTo", 1.5}});
        SCOPED_TRACE(played.dump());
        ASSERT_TRUE(played.contains("value"));
        const Json& value = played["value"];
        EXPECT_EQ(value["videoWidth"], record["w"]);
        EXPECT_EQ(value["videoHeight"], record["h"]);
        EXPECT_GT(value["played"].get<double>(), 0.29);
        EXPECT_NEAR(value["seekedAt"].get<double>(), 1.5, 0.1);
        EXPECT_GT(value["painted"].get<double>(), 0);
    }

    // Hands the page a file as the "files" act does, and gives the record it made.
    Json importHanded(const fs::path& file) {
        const std::size_t before = records().size();
        const Json files{{"op", "files"},
                         {"act", "import"},
                         {"files",
                          {{{"name", file.filename().string()},
                            {"b64", base64::encode(readWholeFile(file).value_or(""))}}}}};
        const Json answer = step({{"call", files}});
        EXPECT_EQ(answer["value"], 1) << answer.dump();
        std::map<std::string, Json> stored;
        EXPECT_TRUE(
            waitUntil([&] { return (stored = records()).size() == before + 1; }, kStepSeconds));
        for (const auto& [id, record] : stored) {
            if (record["name"] == file.stem().string()) return record;
        }
        ADD_FAILURE() << "no record for " << file;
        return Json::object();
    }

    ProgramSandbox sandbox_;
    LoopbackReports reports_;
    PageSteps steps_{reports_};
    fs::path places_;
};

TEST_F(ProgramVideosKeyboardFocusTest, ImportedVideosPlayInThePageAndASavedCopyKeepsTheBytes) {
    // Handed over by the page: a video with sound.
    const fs::path handed = places_ / "ball.mp4";
    ASSERT_TRUE(makeVideo(handed, {}));
    const Json ball = importHanded(handed);
    EXPECT_EQ(ball["name"], "ball");
    EXPECT_EQ(ball["ext"], "mp4");
    EXPECT_EQ(ball["w"], 320);
    EXPECT_EQ(ball["h"], 240);
    EXPECT_NEAR(ball["duration"].get<double>(), 4, 0.1);
    EXPECT_EQ(readWholeFile(libraryFile(ball)), readWholeFile(handed));
    EXPECT_EQ(ball["size"], fs::file_size(handed));

    // Picked by the user in the desktop's chooser: a silent one, under a name with a space.
    const fs::path picked = places_ / "Harbour walk.m4v";
    ASSERT_TRUE(makeVideo(picked, {.seconds = 3, .audio = false}));
    const auto pickedBytes = readWholeFile(picked);
    const int importing = handOut({{"call", {{"op", "video"}, {"act", "import"}}}});
    ASSERT_NO_FATAL_FAILURE(focusWindowTitled("Import videos"));
    settle(2);
    screenshot("videosrest-import-chooser.png");
    // The chooser's location field takes a whole path.
    ASSERT_NO_FATAL_FAILURE(press("ctrl+l"));
    ASSERT_NO_FATAL_FAILURE(type(picked.string()));
    settle(1);
    ASSERT_NO_FATAL_FAILURE(press("Return"));
    std::optional<Json> imported;
    ASSERT_TRUE(
        waitUntil([&] { return (imported = reportFor(importing)).has_value(); }, kStepSeconds))
        << "the chooser's import was never answered";
    ASSERT_TRUE((*imported)["value"].is_array()) << imported->dump();
    ASSERT_EQ((*imported)["value"].size(), 1u) << imported->dump();
    const Json harbour = (*imported)["value"][0];
    EXPECT_EQ(harbour["name"], "Harbour walk");
    EXPECT_EQ(harbour["ext"], "m4v");
    EXPECT_EQ(harbour["w"], 320);
    EXPECT_EQ(harbour["h"], 240);
    EXPECT_NEAR(harbour["duration"].get<double>(), 3, 0.1);
    EXPECT_EQ(records().at(harbour["id"].get<std::string>()), harbour);
    // The user's file stays where it was, as it was.
    EXPECT_EQ(readWholeFile(picked), pickedBytes);
    EXPECT_EQ(readWholeFile(libraryFile(harbour)), pickedBytes);

    ASSERT_NO_FATAL_FAILURE(expectPlays(ball));
    ASSERT_NO_FATAL_FAILURE(expectPlays(harbour));
    screenshot("videosrest-played-video.png");

    // Saved where the user types, under the name the chooser suggests.
    const fs::path place = places_ / "Saved walk.m4v";
    const int saving =
        handOut({{"call", {{"op", "video"}, {"act", "save"}, {"id", harbour["id"]}}}});
    ASSERT_NO_FATAL_FAILURE(focusWindowTitled("Save"));
    settle(1);
    screenshot("videosrest-save-chooser.png");
    ASSERT_NO_FATAL_FAILURE(press("ctrl+a"));
    ASSERT_NO_FATAL_FAILURE(type(place.string()));
    ASSERT_NO_FATAL_FAILURE(press("Return"));
    std::optional<Json> saved;
    ASSERT_TRUE(waitUntil([&] { return (saved = reportFor(saving)).has_value(); }, kStepSeconds));
    EXPECT_EQ((*saved)["value"], "saved") << saved->dump();
    EXPECT_EQ(readWholeFile(place), readWholeFile(libraryFile(harbour)));
}

TEST_F(ProgramVideosKeyboardFocusTest, AClipIsCutPlaysAndGoesWithItsDeleteAndPlayShowsThePlayer) {
    const fs::path original = places_ / "long.mp4";
    ASSERT_TRUE(makeVideo(original, {.seconds = 6}));
    const Json source = importHanded(original);
    ASSERT_TRUE(source.contains("id"));

    const Json made = step(
        {{"call",
          {{"op", "video"}, {"act", "trim"}, {"id", source["id"]}, {"start", 1.0}, {"end", 3.5}}}});
    ASSERT_TRUE(made["value"].is_object()) << made.dump();
    const Json clip = made["value"];
    EXPECT_NE(clip["id"], source["id"]);
    EXPECT_NE(clip["name"].get<std::string>().find("long"), std::string::npos) << clip.dump();
    EXPECT_EQ(clip["ext"], "mp4");
    EXPECT_NEAR(clip["duration"].get<double>(), 2.5, kCutSlackSeconds);
    EXPECT_EQ(clip["w"], 320);
    EXPECT_EQ(clip["h"], 240);
    EXPECT_EQ(records().at(clip["id"].get<std::string>()), clip);
    EXPECT_EQ(clip["size"], fs::file_size(libraryFile(clip)));
    ASSERT_NO_FATAL_FAILURE(expectPlays(clip));

    const fs::path clipFile = libraryFile(clip);
    const std::string clipUrl = "/__vx/video/" + clip["id"].get<std::string>();
    EXPECT_EQ(step({{"call", {{"op", "video"}, {"act", "delete"}, {"id", clip["id"]}}}})["value"],
              "ok");
    EXPECT_FALSE(fs::exists(clipFile));
    EXPECT_EQ(records().count(clip["id"].get<std::string>()), 0u);
    EXPECT_EQ(step({{"read", clipUrl}})["value"]["status"], 404);
    // The video it was cut from stays, whole.
    EXPECT_EQ(readWholeFile(libraryFile(source)), readWholeFile(original));

    // A recording made on its side plays upright in the player window from a second in (the
    // screenshot shows it playing at about 0:03; an ended one would show 0:00).
    const fs::path phone = places_ / "phone.mp4";
    ASSERT_TRUE(makeVideo(phone, {.seconds = 10, .turned = true}));
    const Json portrait = importHanded(phone);
    EXPECT_EQ(portrait["w"], 240);
    EXPECT_EQ(portrait["h"], 320);
    const Json played =
        step({{"call", {{"op", "video"}, {"act", "play"}, {"id", portrait["id"]}, {"at", 1.0}}}});
    EXPECT_EQ(played["value"], "ok") << played.dump();
    ASSERT_TRUE(runTool({"xdotool", "search", "--sync", "--name", "^Video$"}, kStepSeconds))
        << "no player window";
    settle(2);
    screenshot("videosrest-player-portrait.png");
    // While it is up, the chooser is not offered, and other acts are answered.
    EXPECT_EQ(step({{"call", {{"op", "video"}, {"act", "import"}}}})["error"], "Busy");
    EXPECT_EQ(step({{"call", {{"op", "video"}, {"act", "play"}, {"id", "../x"}}}})["error"],
              "The video is missing");
    EXPECT_EQ(step({{"call", {{"op", "video"}, {"act", "delete"}, {"id", "a/b"}}}})["value"], "ok");
    EXPECT_EQ(records().size(), 2u);
}

// Every text that leaves the page or the program: none holds the media server's address.
void expectNoServerAddress(const std::string& what, const std::string& text) {
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << what << ": " << text;
    EXPECT_EQ(text.find("http:"), std::string::npos) << what << ": " << text;
}

TEST_F(ProgramVideosKeyboardFocusTest,
       ADocumentWithAVideoKeepsTheSuitesAddressAndPlaysAfterARestart) {
    const fs::path handed = places_ / "trip.mp4";
    ASSERT_TRUE(makeVideo(handed, {.seconds = 3}));
    const Json trip = importHanded(handed);
    ASSERT_TRUE(trip.contains("id"));
    const std::string suite = "vxoffice://app/__vx/video/" + trip["id"].get<std::string>();

    // The page puts the video in a document, where it loads from the media server, and copies it.
    const Json composed = step({{"compose", "/__vx/video/" + trip["id"].get<std::string>()}});
    ASSERT_TRUE(composed.contains("value")) << composed.dump();
    for (const char* what : {"html", "copied"}) {
        const std::string text = composed["value"][what].get<std::string>();
        expectNoServerAddress(what, text);
        EXPECT_NE(text.find(suite), std::string::npos) << what << ": " << text;
    }
    // Stored, and handed over as a file to share.
    EXPECT_EQ(step({{"save", "trip"}})["value"], "ok");
    const std::string record =
        readWholeFile(sandbox_.storeRoot() / "doc" / "docs" / "trip.json").value_or("");
    EXPECT_NE(record.find(suite), std::string::npos) << record;
    expectNoServerAddress("record", record);
    EXPECT_EQ(step({{"export", "trip.html"}})["value"], "sent");
    std::optional<std::string> exported;
    EXPECT_TRUE(waitUntil(
        [&] {
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(sandbox_.tempRoot(), error)) {
                if (entry.path().filename() == "trip.html") {
                    exported = readWholeFile(entry.path());
                }
            }
            return exported.has_value() && !exported->empty();
        },
        kStepSeconds));
    ASSERT_TRUE(exported);
    EXPECT_NE(exported->find(suite), std::string::npos) << *exported;
    expectNoServerAddress("export", *exported);
    settle(1);
    screenshot("videosrest-document-share.png");

    // The program ends and starts again, its media server at another port and prefix: the stored
    // document's video plays.
    const auto display = holdDisplay();
    ASSERT_TRUE(sandbox_.stopWith(SIGTERM, kStepSeconds));
    ASSERT_TRUE(
        sandbox_.restoreWindowOn("video/index.html?report=" + std::to_string(reports_.port()) +
                                 "&from=" + std::to_string(nextStep())));
    ASSERT_TRUE(sandbox_.start());
    const Json reopened = step({{"reopen", "trip"}});
    ASSERT_TRUE(reopened.contains("value")) << reopened.dump();
    EXPECT_GT(reopened["value"]["played"].get<double>(), 0.29);
    EXPECT_EQ(reopened["value"]["src"], suite);
    expectNoServerAddress("reopened", reopened["value"]["html"].get<std::string>());
    settle(2);
    screenshot("videosrest-document-reopened.png");
}

}  // namespace
}  // namespace vx::e2e
