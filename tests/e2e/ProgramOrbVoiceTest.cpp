// The Orb's voice and speech output in the real program, over a sound server of the test's own: a
// page's "listen" hears the recorded phrase played into the microphone, and its "speak" sounds on
// the speakers until "stopSpeaking".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "KvRecords.h"
#include "PrivateSoundServer.h"
#include "ProgramSandbox.h"
#include "SoundRecorder.h"
#include "SpeechWav.h"
#include "core/PrivateTempDir.h"
#include "unit/core/ScopedEnvironment.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// Long enough for the silence at the start (7 s) and the finish after it (1.2 s) on a busy machine.
constexpr double kListeningTimeoutSeconds = 60;
constexpr double kPageTimeoutSeconds = 60;
constexpr int kLoudLevel = 1000;

bool closes(const Json& events) {
    if (!events.is_array() || events.empty()) return false;
    const std::string state = events.back().value("state", "");
    return state == "final" || state == "end" || state == "error";
}

void waitReal(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

class ProgramOrbVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        fs::copy_file(sandbox.www() / "desktop" / "orb-voice.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        folder = makePrivateTempDir("vx-e2e-voice-");
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- page replies\n"
                      << records.get("voiceReplies").value_or(Json()).dump() << "\n--- events\n"
                      << records.get("voiceEvents").value_or(Json()).dump()
                      << "\n--- program output\n"
                      << sandbox.output();
        }
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    // Starts the program on the voice page with `query`; made after the sound server, it finds it.
    void startPage(const std::string& query) {
        ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?" + query));
        ASSERT_TRUE(sandbox.start());
    }

    // The bridge's answer to the page's act, once it came.
    std::optional<Json> replyTo(const std::string& act) const {
        auto answered = [&](const Json& replies) {
            for (const auto& reply : replies) {
                if (reply.value("act", "") == act) return true;
            }
            return false;
        };
        auto replies = records.waitFor("voiceReplies", kPageTimeoutSeconds, answered);
        if (!replies) return std::nullopt;
        for (const auto& reply : *replies) {
            if (reply.value("act", "") == act) return reply["reply"];
        }
        return std::nullopt;
    }

    std::optional<Json> events(const std::function<bool(const Json&)>& accept) const {
        return records.waitFor("voiceEvents", kListeningTimeoutSeconds, accept);
    }

    // Plays a recording into the microphone.
    std::unique_ptr<test::ChildProcess> playIntoMicrophone(const fs::path& file) const {
        return std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"paplay", "--device=microphone", file.string()});
    }

    std::optional<test::PrivateSoundServer> sound;
    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    fs::path folder;
};

TEST_F(ProgramOrbVoiceTest, TheSpokenPhraseIsHeardAndEndsInAFinalText) {
    sound.emplace();
    ASSERT_TRUE(sound->running());
    ASSERT_NO_FATAL_FAILURE(startPage("do=listen"));
    ASSERT_EQ(replyTo("listen"), Json("ok"));
    ASSERT_TRUE(events([](const Json& seen) { return !seen.empty(); }));
    auto player = playIntoMicrophone(test::spokenPhraseFile());
    ASSERT_TRUE(player->started());

    auto seen = events(closes);
    ASSERT_TRUE(seen) << "the listening never ended";
    ASSERT_GE(seen->size(), 3u) << seen->dump();
    EXPECT_EQ(seen->front(), Json({{"state", "listening"}}));
    for (std::size_t i = 1; i + 1 < seen->size(); ++i) {
        EXPECT_EQ((*seen)[i].value("state", ""), "partial") << seen->dump();
        EXPECT_NE((*seen)[i].value("text", ""), "") << seen->dump();
    }
    EXPECT_EQ(seen->back().value("state", ""), "final") << seen->dump();
    EXPECT_NE(seen->back().value("text", ""), "") << seen->dump();
    RecordProperty("heard", seen->back().value("text", ""));
}

TEST_F(ProgramOrbVoiceTest, SilenceAloneEndsWithoutText) {
    sound.emplace();
    ASSERT_TRUE(sound->running());
    ASSERT_NO_FATAL_FAILURE(startPage("do=listen"));
    ASSERT_EQ(replyTo("listen"), Json("ok"));

    auto seen = events(closes);
    ASSERT_TRUE(seen) << "the listening never ended";
    EXPECT_EQ(*seen, Json::parse(R"([{"state":"listening"},{"state":"end"}])"));
}

TEST_F(ProgramOrbVoiceTest, TheGracefulStopEndsTheListeningWhileSpeechGoesOn) {
    sound.emplace();
    ASSERT_TRUE(sound->running());
    // The phrase five times over, with pauses shorter than the one that ends a listening.
    auto phrase = test::readSpeechWav(test::spokenPhraseFile());
    ASSERT_TRUE(phrase);
    std::vector<std::int16_t> speech;
    for (int time = 0; time < 5; ++time)
        speech.insert(speech.end(), phrase->begin(), phrase->end());
    ASSERT_TRUE(test::writeSpeechWav(folder / "speech.wav", speech));
    ASSERT_NO_FATAL_FAILURE(startPage("do=listen&stop=partial"));
    ASSERT_EQ(replyTo("listen"), Json("ok"));
    ASSERT_TRUE(events([](const Json& seen) { return !seen.empty(); }));
    auto player = playIntoMicrophone(folder / "speech.wav");
    ASSERT_TRUE(player->started());

    auto seen = events(closes);
    ASSERT_TRUE(seen) << "the listening never ended";
    // It ended on the page's stop, not on a pause or the time limit: the speech still goes on.
    EXPECT_TRUE(player->running());
    EXPECT_EQ(seen->front(), Json({{"state", "listening"}}));
    EXPECT_EQ(seen->back().value("state", ""), "final") << seen->dump();
    EXPECT_NE(seen->back().value("text", ""), "") << seen->dump();
    EXPECT_EQ(replyTo("stopListening"), Json("ok"));
    // Nothing comes after the end.
    const std::size_t given = seen->size();
    waitReal(2);
    EXPECT_EQ(records.get("voiceEvents").value_or(Json()).size(), given);
}

TEST_F(ProgramOrbVoiceTest, WithoutASoundServerTheMicrophoneCannotStart) {
    test::ScopedEnvironment environment;
    environment.set("PULSE_SERVER", "unix:" + (folder / "no-server").string());
    ASSERT_NO_FATAL_FAILURE(startPage("do=listen"));
    ASSERT_EQ(replyTo("listen"), Json("ok"));

    auto seen = events(closes);
    ASSERT_TRUE(seen) << "no answer to the listening";
    EXPECT_EQ(*seen,
              Json::parse(R"([{"state":"error","error":"The microphone could not be started."}])"));
}

TEST_F(ProgramOrbVoiceTest, SpeechSoundsOnTheSpeakersUntilStopped) {
    sound.emplace();
    ASSERT_TRUE(sound->running());
    test::SoundRecorder speakers("speakers.monitor");
    ASSERT_TRUE(speakers.running());
    // The recorder connects first (a monitor records nothing of what played before).
    waitReal(1.0);
    ASSERT_NO_FATAL_FAILURE(startPage("do=speak&stopAfter=5000"));
    ASSERT_EQ(replyTo("speak"), Json("ok"));

    ASSERT_TRUE(waitUntil([&] { return speakers.peakFrom(0) > kLoudLevel; }, kPageTimeoutSeconds))
        << "nothing sounded on the speakers";
    EXPECT_FALSE(records.get("speechStopped")) << "the speech was stopped before it was heard";
    ASSERT_TRUE(records.waitFor("speechStopped", kPageTimeoutSeconds));
    // What the server still held when the stop came has played out by then.
    waitReal(0.5);
    const std::size_t stoppedAt = speakers.samples();
    waitReal(1.5);
    EXPECT_EQ(speakers.peakFrom(stoppedAt), 0);
    EXPECT_EQ(replyTo("stopSpeaking"), Json("ok"));
}

}  // namespace
}  // namespace vx::e2e
