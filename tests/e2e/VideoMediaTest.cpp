// The probe and the clip cutter over GStreamer, on videos the test makes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>

#include "PlatformFixture.h"
#include "ToolRun.h"
#include "VideoFiles.h"
#include "core/PrivateTempDir.h"
#include "platform/gtk/GstClipExporter.h"
#include "platform/gtk/GstVideoProbe.h"
#include "platform/gtk/GtkVideoPlayer.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// Times passed to the cutter are whole nanoseconds: a start of 1.25 seconds becomes 1'250'000'000.
constexpr std::int64_t kSecond = 1'000'000'000;
// Frames and audio packets make a cut a little longer or shorter than asked.
constexpr double kCutSlackSeconds = 0.15;

// Each test gets its own private temporary folder. It is removed with an error code, so a failed
// removal never throws out of TearDown.
class VideoMediaTest : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        folder_ = makePrivateTempDir("vx-video-media-");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // EXPECT rather than ASSERT, so a failed make still returns the path and the test goes on to
    // probe a file that is not there.
    fs::path video(const char* name, const VideoSpec& spec) {
        fs::path file = folder_ / name;
        EXPECT_TRUE(makeVideo(file, spec)) << name;
        return file;
    }
    // Cuts and waits; the cutter's answer.
    std::optional<Result<void>> cut(const fs::path& source, double start, double end,
                                    const fs::path& output) {
        // Set by the cutter's callback, which takes the local by reference. The wait below keeps
        // the function from returning before it is filled.
        std::optional<Result<void>> answer;
        exporter_.exportClip(source, static_cast<std::int64_t>(start * kSecond),
                             static_cast<std::int64_t>(end * kSecond), output,
                             [&answer](Result<void> result) { answer = std::move(result); });
        // If the wait runs out, the empty optional is returned and the caller's ASSERT on it
        // fails.
        EXPECT_TRUE(waitFor([&answer] { return answer.has_value(); }, 120));
        return answer;
    }

    fs::path folder_;
    GstVideoProbe probe_;
    GstClipExporter exporter_;
};

TEST_F(VideoMediaTest, ProbeReadsLengthAndUprightSize) {
    // An empty spec takes the defaults: 4 seconds, 320 by 240, with sound.
    const VideoFacts landscape = probe_.probe(video("landscape.mp4", {}));
    ASSERT_TRUE(landscape.duration);
    EXPECT_NEAR(*landscape.duration, 4, 0.1);
    EXPECT_EQ(landscape.width, 320);
    EXPECT_EQ(landscape.height, 240);

    // Without an audio track the length must still come from the video alone.
    const VideoFacts silent = probe_.probe(video("silent.mp4", {.seconds = 2, .audio = false}));
    ASSERT_TRUE(silent.duration);
    EXPECT_NEAR(*silent.duration, 2, 0.1);
    EXPECT_EQ(silent.width, 320);
}

TEST_F(VideoMediaTest, ProbeShowsARecordingStoredOnItsSideUpright) {
    // Stored 320 by 240 on its side: shown 240 by 320.
    const VideoFacts portrait = probe_.probe(video("portrait.mp4", {.turned = true}));
    // The written quarter turn shows up as 90 degrees, and the reported size is swapped to the
    // upright picture.
    EXPECT_EQ(portrait.turnDegrees, 90);
    EXPECT_EQ(portrait.width, 240);
    EXPECT_EQ(portrait.height, 320);
}

TEST_F(VideoMediaTest, ProbeOfWhatIsNoVideoGivesNothing) {
    std::ofstream(folder_ / "text.mp4") << "this is text, not a video\n";
    // A file that is not a video and a path that does not exist must both give the same empty
    // facts.
    for (const fs::path& file : {folder_ / "text.mp4", folder_ / "missing.mp4"}) {
        const VideoFacts facts = probe_.probe(file);
        EXPECT_FALSE(facts.duration) << file;
        EXPECT_EQ(facts.width, 0) << file;
        EXPECT_EQ(facts.height, 0) << file;
    }
}

TEST_F(VideoMediaTest, CutTakesThePartAskedFor) {
    ASSERT_TRUE(exporter_.available());
    const fs::path source = video("source.mp4", {.seconds = 6});
    const fs::path clip = folder_ / "clip.mp4";
    // The asked-for length is 5.0 − 1.25 = 3.75 seconds, allowed to be off by the slack.
    const auto answer = cut(source, 1.25, 5.0, clip);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->ok()) << answer->error();
    const VideoFacts facts = probe_.probe(clip);
    ASSERT_TRUE(facts.duration);
    EXPECT_NEAR(*facts.duration, 3.75, kCutSlackSeconds);
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
}

TEST_F(VideoMediaTest, CutOfAPortraitRecordingIsUpright) {
    const fs::path clip = folder_ / "upright.mp4";
    // The clip should last 2.5 − 0.5 = 2 seconds.
    const auto answer = cut(video("portrait.mp4", {.turned = true}), 0.5, 2.5, clip);
    ASSERT_TRUE(answer && answer->ok()) << (answer ? answer->error() : "no answer");
    const VideoFacts facts = probe_.probe(clip);
    // The picture itself is turned: 240 by 320, with no turn left to apply.
    EXPECT_EQ(facts.width, 240);
    EXPECT_EQ(facts.height, 320);
    ASSERT_TRUE(facts.duration);
    EXPECT_NEAR(*facts.duration, 2, kCutSlackSeconds);
}

TEST_F(VideoMediaTest, CutOfAVideoWithoutSound) {
    const fs::path clip = folder_ / "silent-clip.mp4";
    // A one-second cut, from 1 to 2, of a three-second video with no audio track.
    const auto answer = cut(video("silent.mp4", {.seconds = 3, .audio = false}), 1, 2, clip);
    ASSERT_TRUE(answer && answer->ok()) << (answer ? answer->error() : "no answer");
    const VideoFacts facts = probe_.probe(clip);
    ASSERT_TRUE(facts.duration);
    EXPECT_NEAR(*facts.duration, 1, kCutSlackSeconds);
}

TEST_F(VideoMediaTest, CutOfWhatIsNoVideoAnswersTheFrameworksError) {
    std::ofstream(folder_ / "text.mp4") << "this is text, not a video\n";
    const auto answer = cut(folder_ / "text.mp4", 0, 1, folder_ / "out.mp4");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok());
    // The failure carries a non-empty message rather than only a false flag.
    EXPECT_FALSE(answer->error().empty());
}

TEST_F(VideoMediaTest, PlayerShowsATurnedRecordingAndTellsWhenItCloses) {
    const fs::path file = video("landscape.mp4", {});
    ShownView shown = show(WebViewConfiguration{});
    GtkVideoPlayer player;
    bool closed = false;
    // Turned a quarter, as a recording stored on its side is shown.
    player.play(*shown.window, file, 1.0, 90, [&closed] { closed = true; });
    pause(3);
    fs::create_directories(outputDir());
    const fs::path shot = outputDir() / "video-player-portrait.png";
    // The screenshot of the whole screen is written to the output folder for a person to look at;
    // only the tool's success is checked.
    EXPECT_TRUE(runTool({"import", "-window", "root", shot.string()}).has_value());
    EXPECT_FALSE(closed);
    // The player goes with the window it was shown over.
    shown.window.reset();
    EXPECT_TRUE(waitFor([&closed] { return closed; }, 10));
}

}  // namespace
}  // namespace vx::e2e
