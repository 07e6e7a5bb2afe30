/*
 * Drives the "video" and "files" bridge ops of one web-view window end to end, over a fake
 * platform, fake media and a real video library. Each test posts a JSON body through `send`, which
 * routes it to the service that `VideoBridge` installed into the page services and drains the
 * platform queue. Replies are captured for inspection. Pickers, share sheets and the player are
 * then answered by hand, followed by another drain. Several tests check that anything shown over
 * the window counts as presenting, and that a second import is refused with "Busy" until it is
 * answered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "content/DocStore.h"
#include "core/Base64.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeVideoMedia.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/ReplyCapture.h"
#include "services/VideoBridge.h"
#include "services/VideoLibraryImport.h"
#include "services/VideoStore.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// The "video" and "files" ops of one window over the fake platform and fake media.
class VideoOpsTest : public ContextFixture {
protected:
    // Base classes are built before members, so `videos_` and `controller_` below already exist
    // when this body runs; the home folder holds the user's files that `userFile` writes.
    VideoOpsTest() : ContextFixture("vx-video-ops-") {
        fs::create_directories(context_.paths.tempDir);
        fs::create_directories(folder_ / "home");
        // The library import is given the fixture's own `videos_` and both platform queues, so
        // picked files land in the same store the tests inspect.
        context_.videoImport = std::make_shared<VideoLibraryImport>(
            videos_, platform_.backgroundQueue(), platform_.mainQueue());
        // Installing the bridge fills `context_.pageServices.video` and `.files`, which `send`
        // calls directly.
        bridge_.install(context_.pageServices);
        controller_->loadView();
        controller_->setScene(scene_);
    }
    // The controller is dropped first, while the fixture members it may refer to are still alive.
    ~VideoOpsTest() override { controller_.reset(); }

    // Returns the capture rather than a value, so a test can check a reply that arrives after a
    // later picker or sheet answer.
    std::shared_ptr<ReplyCapture> send(const std::string& op, Json body) {
        auto capture = std::make_shared<ReplyCapture>();
        // The op is also written into the body, so the service sees the same body a page would
        // send.
        body["op"] = op;
        BridgeCall call{op, std::move(body), ReplyCapture::into(capture), *controller_,
                        OfficeApp::video};
        (op == "video" ? context_.pageServices.video
                       : context_.pageServices.files)(std::move(call));
        // Draining here makes every reply that needs no further user action land before `send`
        // returns. Tests compare `answers` against 0 or 1 to tell pending calls from immediate
        // ones.
        platform_.queue().drain();
        return capture;
    }
    // Writes `bytes` to a file under the fake home folder and returns its path; an existing file
    // of that name is overwritten.
    fs::path userFile(const std::string& name, const std::string& bytes = "movie") {
        fs::path file = folder_ / "home" / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // Imports a copy (the `false` argument keeps the user's file) into the controller's own
    // document store, so the record is visible through `controller_->store()`.
    std::string addVideo(const std::string& name) {
        auto record =
            videos_.importFile(userFile(name + ".mp4"), name, false, *controller_->store());
        return (*record)["id"];
    }
    FakeFilePicker& picker() { return platform_.fakeFilePicker(); }

    FakeVideoProbe probe_;
    FakeClipExporter exporter_;
    FakeVideoPlayer player_;
    // Built from the media deps, the library folder under the data root, and the temp folder; it
    // refers to `probe_` and `exporter_`, which are declared above it.
    VideoStore videos_{
        {platform_.mainQueue(), platform_.backgroundQueue(), platform_.clock(), probe_, exporter_},
        context_.paths.dataRoot / "video" / "files",
        context_.paths.tempDir};
    // Installed into the page services in the constructor; it plays through `player_`.
    VideoBridge bridge_{videos_, probe_, player_};
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    // Created during member initialization, before the constructor body sets
    // `context_.videoImport` and the scene.
    std::shared_ptr<WebViewController> controller_ =
        WebViewController::create(context_, std::nullopt);
};

TEST_F(VideoOpsTest, ImportCopiesThePickedFilesAndAnswersTheirRecords) {
    const fs::path picked = userFile("Beach.mov");
    const auto answer = send("video", {{"act", "import"}});
    ASSERT_EQ(picker().requests().size(), 1u);
    // The import stays unanswered while the chooser is up.
    EXPECT_EQ(answer->answers, 0);
    EXPECT_TRUE(controller_->isPresenting());
    // A second import while the chooser is up.
    EXPECT_EQ(send("video", {{"act", "import"}})->error, "Busy");

    // Answering the picker queues work; the drain below delivers the records.
    picker().pick({picked});
    platform_.queue().drain();
    ASSERT_TRUE(answer->value) << answer->error.value_or("");
    ASSERT_EQ(answer->value->size(), 1u);
    // The record's name is the file name without its extension. The extension is kept apart and
    // comes back lower-cased: "Beach.mov" gives "Beach" and "mov".
    EXPECT_EQ((*answer->value)[0]["name"], "Beach");
    EXPECT_EQ((*answer->value)[0]["ext"], "mov");
    // The user's file stays where it was.
    EXPECT_TRUE(fs::exists(picked));
    EXPECT_FALSE(controller_->isPresenting());
}

TEST_F(VideoOpsTest, ImportCancelledAnswersNoVideos) {
    const auto answer = send("video", {{"act", "import"}});
    picker().cancel();
    platform_.queue().drain();
    // A cancelled chooser answers an empty array, not an error.
    EXPECT_EQ(answer->value, Json::array());
}

// One "video" act that must be answered inside `send`; `body` may use the id "KEPT" for the test's
// own video.
struct ActCase {
    const char* name;
    Json body;
    // A null `error` means the reply must be the string "ok".
    const char* error;  // none: the answer is "ok"
};

class VideoActs : public VideoOpsTest, public ::testing::WithParamInterface<ActCase> {};

TEST_P(VideoActs, AnswerAtOnce) {
    const std::string kept = addVideo("Kept");
    Json body = GetParam().body;
    // "KEPT" is swapped for the id of the video added just above, since real ids are only known at
    // run time.
    if (body.contains("id") && body["id"] == "KEPT") body["id"] = kept;
    const auto answer = send("video", body);
    // Exactly one answer, already inside `send`, for every case in the table.
    ASSERT_EQ(answer->answers, 1);
    if (GetParam().error) {
        EXPECT_EQ(answer->error, GetParam().error);
    } else {
        EXPECT_EQ(answer->value, "ok");
    }
    // The kept video is still there, with its record.
    EXPECT_TRUE(videos_.fileURL(kept));
    EXPECT_TRUE(controller_->store()->get(OfficeApp::video, "docs", kept));
}

// Deleting an unknown or malformed id still answers "ok". Trim, play, share and save with such ids
// answer "The video is missing", and a missing or unknown act answers "Unknown video call".
INSTANTIATE_TEST_SUITE_P(
    Acts, VideoActs,
    ::testing::Values(
        ActCase{
            "TrimWithoutTimes", {{"act", "trim"}, {"id", "KEPT"}}, "Choose a start before the end"},
        ActCase{"TrimMissing",
                {{"act", "trim"}, {"id", "vgone1234"}, {"end", 4}},
                "The video is missing"},
        ActCase{"TrimParentFolder",
                {{"act", "trim"}, {"id", "../x"}, {"end", 4}},
                "The video is missing"},
        ActCase{"DeleteMissing", {{"act", "delete"}, {"id", "vgone1234"}}, nullptr},
        ActCase{"DeleteBadId", {{"act", "delete"}, {"id", "a/b"}}, nullptr},
        ActCase{"DeleteLongId", {{"act", "delete"}, {"id", std::string(80, 'a')}}, nullptr},
        ActCase{"PlayMissing", {{"act", "play"}, {"id", "../x"}}, "The video is missing"},
        ActCase{"ShareMissing", {{"act", "share"}, {"id", "vgone1234"}}, "The video is missing"},
        ActCase{"SaveBadId", {{"act", "save"}, {"id", 7}}, "The video is missing"},
        ActCase{"NoAct", {{"id", "KEPT"}}, "Unknown video call"},
        ActCase{"OtherAct", {{"act", "pip"}, {"id", "KEPT"}}, "Unknown video call"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoOpsTest, DeleteRemovesTheVideo) {
    const std::string id = addVideo("Trip");
    EXPECT_EQ(send("video", {{"act", "delete"}, {"id", id}})->value, "ok");
    EXPECT_FALSE(videos_.fileURL(id));
    EXPECT_FALSE(controller_->store()->get(OfficeApp::video, "docs", id));
}

TEST_F(VideoOpsTest, TrimAnswersTheClipsRecord) {
    // The facts are read as duration, width and height, so this video is 30 seconds long.
    probe_.facts = {30, 320, 240};
    const std::string id = addVideo("Trip");
    const auto answer = send("video", {{"act", "trim"}, {"id", id}, {"start", 1}, {"end", 2}});
    ASSERT_EQ(exporter_.cuts.size(), 1u);
    exporter_.finishOldest(Result<void>::success());
    platform_.queue().drain();
    ASSERT_TRUE(answer->value) << answer->error.value_or("");
    // The name shows the requested times as minutes.seconds: 1 s and 2 s give "0.01" and "0.02",
    // joined by an en dash.
    EXPECT_EQ((*answer->value)["name"], "Trip (0.01\u20130.02)");
}

TEST_F(VideoOpsTest, ShareHandsOnACopyNamedAfterTheVideo) {
    const std::string id = addVideo("Trip: day 1");
    const auto answer = send("video", {{"act", "share"}, {"id", id}});
    ASSERT_EQ(platform_.fakeShareSheet().sheets().size(), 1u);
    // The copy is named from the record, with ':' turned into '_'.
    EXPECT_EQ(platform_.fakeShareSheet().sheets()[0].file.filename(), "Trip_ day 1.mp4");
    platform_.fakeShareSheet().chooseApplication();
    platform_.queue().drain();
    EXPECT_EQ(answer->value, "shared");
}

TEST_F(VideoOpsTest, PlayAnswersAtOnceAndThePlayerCountsAsPresented) {
    // A fourth fact, 90, reaches the player as `turnDegrees`.
    probe_.facts = {30, 240, 320, 90};
    const std::string id = addVideo("Portrait");
    const auto answer = send("video", {{"act", "play"}, {"id", id}, {"at", 2.5}});
    // Play answers "ok" at once, before the player is closed.
    EXPECT_EQ(answer->value, "ok");
    ASSERT_EQ(player_.playbacks.size(), 1u);
    EXPECT_EQ(player_.playbacks[0].file, *videos_.fileURL(id));
    EXPECT_EQ(player_.playbacks[0].atSeconds, 2.5);
    EXPECT_EQ(player_.playbacks[0].turnDegrees, 90);
    // An open player counts as presenting, so an import is refused.
    EXPECT_EQ(send("video", {{"act", "import"}})->error, "Busy");
    // Calling the player's `closed` callback is what ends the presenting state.
    player_.playbacks[0].closed();
    EXPECT_FALSE(controller_->isPresenting());
}

// What the "share" and "save" acts put over the window counts as presented until it is answered,
// however it ends: an import meanwhile is refused and shows no chooser.
struct ShownCase {
    const char* name;
    const char* act;
    std::function<void(FakePlatform&)> answer;
};

class ShownOverTheWindow : public VideoOpsTest, public ::testing::WithParamInterface<ShownCase> {};

// The picker request count shows that a refused import never reached the chooser.
TEST_P(ShownOverTheWindow, CountsAsPresentedUntilAnswered) {
    const std::string id = addVideo("Trip");
    const auto shown = send("video", {{"act", GetParam().act}, {"id", id}});
    EXPECT_TRUE(controller_->isPresenting());
    EXPECT_EQ(send("video", {{"act", "import"}})->error, "Busy");
    EXPECT_TRUE(picker().requests().empty());

    GetParam().answer(platform_);
    platform_.queue().drain();
    EXPECT_EQ(shown->answers, 1);
    EXPECT_FALSE(controller_->isPresenting());
    // Once the sheet is answered, an import reaches the chooser again.
    send("video", {{"act", "import"}});
    EXPECT_EQ(picker().requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, ShownOverTheWindow,
    ::testing::Values(ShownCase{"ShareToAnApplication", "share",
                                [](FakePlatform& p) { p.fakeShareSheet().chooseApplication(); }},
                      ShownCase{"ShareDismissed", "share",
                                [](FakePlatform& p) { p.fakeShareSheet().dismiss(); }},
                      ShownCase{"ShareFailed", "share",
                                [](FakePlatform& p) { p.fakeShareSheet().fail("no portal"); }},
                      ShownCase{"SaveCancelled", "save",
                                [](FakePlatform& p) { p.fakeFilePicker().cancelSave(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoOpsTest, AShareSheetOutlivingItsWindowCountsNothing) {
    const std::string id = addVideo("Trip");
    const auto shown = send("video", {{"act", "share"}, {"id", id}});
    // The window is gone before the sheet is dismissed; the reply still arrives, as "cancelled".
    controller_.reset();
    platform_.fakeShareSheet().dismiss();
    EXPECT_EQ(shown->value, "cancelled");
}

struct FilesCase {
    const char* name;
    Json body;
    const char* error;
};

class FilesRefusals : public VideoOpsTest, public ::testing::WithParamInterface<FilesCase> {};

TEST_P(FilesRefusals, AnswerTheirError) {
    // Each refusal is checked only through its error string.
    EXPECT_EQ(send("files", GetParam().body)->error, GetParam().error);
}

// A wrong act, or a "files" list that is absent, empty or holds no objects, answers "Unknown files
// call". A list whose items all fail to decode answers "Nothing to import".
INSTANTIATE_TEST_SUITE_P(
    Files, FilesRefusals,
    ::testing::Values(
        FilesCase{
            "OtherAct", {{"act", "export"}, {"files", {{{"b64", "eA=="}}}}}, "Unknown files call"},
        FilesCase{"NoFiles", {{"act", "import"}}, "Unknown files call"},
        FilesCase{"Empty", {{"act", "import"}, {"files", Json::array()}}, "Unknown files call"},
        FilesCase{"NotObjects", {{"act", "import"}, {"files", {1, 2}}}, "Unknown files call"},
        FilesCase{"NothingDecodes",
                  {{"act", "import"}, {"files", {{{"b64", "%%"}}}}},
                  "Nothing to import"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoOpsTest, FilesImportAnswersTheCountAndStoresVideosInTheLibrary) {
    const auto answer = send("files", {{"act", "import"},
                                       {"files",
                                        {{{"name", "clip.mp4"}, {"b64", base64::encode("video")}},
                                         {{"name", "bad.mp4"}, {"b64", "!"}}}}});
    // The answer counts the decoded files: "!" fails to decode, so the two items give 1.
    EXPECT_EQ(answer->value, 1);
    // A further drain lets queued work finish before the library folder is checked.
    platform_.queue().drain();
    EXPECT_FALSE(fs::is_empty(videos_.dir()));
}

}  // namespace
}  // namespace vx::test
