#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/PrivateTempDir.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "platform/speech/PulseSpeechRecognizer.h"
#include "unit/core/ScopedEnvironment.h"

extern char** environ;

namespace vx {
namespace {

// A program the test starts from an argument vector, its output into a file when one is given;
// ended with the test.
class Child {
public:
    explicit Child(std::vector<std::string> arguments,
                   const std::optional<std::filesystem::path>& output = std::nullopt) {
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output->c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// A sound server of the test's own with two null sinks and no sound card: "microphone", whose
// monitor the recognizer records, and "speakers". What the synthesizer plays into "microphone"
// reaches the recognizer.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        std::filesystem::create_directories(folder_ / "run");
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
        environment_.set("HOME", folder_.string());
        environment_.set("XDG_RUNTIME_DIR", (folder_ / "run").string());
        server_ = std::make_unique<Child>(std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-target=stderr", "--log-level=error", "-L",
            "module-native-protocol-unix socket=" + socket().string() + " auth-anonymous=1", "-L",
            "module-null-sink sink_name=microphone", "-L", "module-null-sink sink_name=speakers"});
        for (int wait = 0; wait < 100 && server_->started() && !std::filesystem::exists(socket());
             ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        environment_.set("PULSE_SERVER", "unix:" + socket().string());
        environment_.set("PULSE_SOURCE", "microphone.monitor");
        environment_.set("PULSE_SINK", "microphone");
    }
    ~PrivateSoundServer() {
        server_.reset();
        std::filesystem::remove_all(folder_);
    }
    bool running() const { return server_->started() && std::filesystem::exists(socket()); }

private:
    std::filesystem::path socket() const { return folder_ / "socket"; }

    std::filesystem::path folder_ = makePrivateTempDir("vx-sound-");
    test::ScopedEnvironment environment_;
    std::unique_ptr<Child> server_;
};

// Records a source of the private server into a file, as 16 kHz mono samples, until destroyed.
class Recorder {
public:
    Recorder(const std::string& source, std::filesystem::path file)
        : file_(std::move(file)),
          parec_({"parec", "--device=" + source, "--raw", "--format=s16le", "--rate=16000",
                  "--channels=1"},
                 file_) {}
    bool running() const { return parec_.started(); }
    // How many samples were recorded so far.
    std::size_t samples() const {
        std::error_code error;
        auto size = std::filesystem::file_size(file_, error);
        return error ? 0 : size / sizeof(std::int16_t);
    }
    // The loudest sample recorded from `from` on.
    int peakFrom(std::size_t from) const {
        std::ifstream in(file_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from * sizeof(std::int16_t)));
        int peak = 0;
        std::int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

private:
    std::filesystem::path file_;
    Child parec_;
};

void waitReal(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

class SpeechEngines : public ::testing::Test {
protected:
    template <typename T>
    std::optional<T> await(const std::function<void(std::function<void(T)>)>& ask) {
        std::optional<T> answer;
        ask([&](T value) { answer = std::move(value); });
        queue_.runUntil([&] { return answer.has_value(); }, 30);
        return answer;
    }
    std::unique_ptr<SpeechRecognition> startRecognition() {
        std::unique_ptr<SpeechRecognition> recognition;
        bool answered = false;
        recognizer_->start(
            [&](std::unique_ptr<SpeechRecognition> started) {
                recognition = std::move(started);
                answered = true;
            },
            [this](RecognitionUpdate update) { updates_.push_back(std::move(update)); });
        queue_.runUntil([&] { return answered; }, 30);
        return recognition;
    }

    test::ManualClock clock_;
    test::ManualMainQueue queue_{clock_};
    std::vector<RecognitionUpdate> updates_;
    std::unique_ptr<PulseSpeechRecognizer> recognizer_ =
        std::make_unique<PulseSpeechRecognizer>(queue_);
};

TEST_F(SpeechEngines, SpokenWordsReachTheRecognizer) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.running());
    // Made after the server, so both engines find it.
    recognizer_ = std::make_unique<PulseSpeechRecognizer>(queue_);
    EspeakSynthesizer synth;

    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->requestAuthorization(answer); }), true);
    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->requestMicrophone(answer); }), true);
    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->prepare("en-US", answer); }), true);
    auto recognition = startRecognition();
    ASSERT_NE(recognition, nullptr);

    synth.speak({"Hello world. Open the document and read it to me.", std::nullopt, "en-US"});
    // Partial results grow as the phrase goes on: wait for a few words.
    ASSERT_TRUE(queue_.runUntil(
        [&] {
            return !updates_.empty() && updates_.back() &&
                   std::count(updates_.back()->text.begin(), updates_.back()->text.end(), ' ') >= 2;
        },
        30));
    for (const auto& update : updates_) {
        ASSERT_TRUE(update.has_value());
        EXPECT_FALSE(update->isFinal);
        EXPECT_FALSE(update->text.empty());
    }
    recognition->endAudio();
    ASSERT_TRUE(queue_.runUntil([&] { return updates_.back() && updates_.back()->isFinal; }, 30));
    EXPECT_FALSE(updates_.back()->text.empty());
    // Words of synthetic speech are approximate: the report keeps what was heard.
    RecordProperty("heard", updates_.back()->text);

    // Cancelled, a recognition gives nothing more.
    const std::size_t given = updates_.size();
    recognition.reset();
    synth.stopSpeaking();
    queue_.runUntil([] { return false; }, 0.5);
    EXPECT_EQ(updates_.size(), given);
}

TEST_F(SpeechEngines, SpeechSoundsOnTheSpeakersUntilStopped) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.running());
    test::ScopedEnvironment environment;
    environment.set("PULSE_SINK", "speakers");
    const std::filesystem::path folder = makePrivateTempDir("vx-speakers-");
    Recorder recorder("speakers.monitor", folder / "speakers.raw");
    ASSERT_TRUE(recorder.running());
    // The recorder connects first (a monitor records nothing of what played before).
    waitReal(1.0);
    {
        EspeakSynthesizer synth;
        synth.speak(
            {"This sentence goes on for a good while, so that the test can hear it "
             "speaking and then stop it in the middle of the words.",
             0.0f, "en-GB"});
        bool heard = false;
        for (int wait = 0; wait < 100 && !heard; ++wait) {
            waitReal(0.1);
            heard = recorder.peakFrom(0) > 1000;
        }
        EXPECT_TRUE(heard);
        synth.stopSpeaking();
        // What the server still held when the stop came has played out by then.
        waitReal(0.5);
        const std::size_t stoppedAt = recorder.samples();
        waitReal(1.5);
        EXPECT_EQ(recorder.peakFrom(stoppedAt), 0);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SpeechEngines, WithoutASoundServerTheAudioDoesNotStart) {
    test::ScopedEnvironment environment;
    const std::filesystem::path folder = makePrivateTempDir("vx-nosound-");
    environment.set("PULSE_SERVER", "unix:" + (folder / "none").string());
    recognizer_ = std::make_unique<PulseSpeechRecognizer>(queue_);
    EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->requestMicrophone(answer); }), true);
    EXPECT_EQ(startRecognition(), nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(SpeechEngines, OnlyInstalledLanguagesHaveARecognizer) {
    for (const char* lang : {"en-US", "en-GB", "en"}) {
        EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->prepare(lang, answer); }), true)
            << lang;
    }
    for (const std::string& lang :
         {std::string("fr-FR"), std::string("../x"), std::string(300, 'e')}) {
        EXPECT_EQ(await<bool>([&](auto answer) { recognizer_->prepare(lang, answer); }), false)
            << lang;
    }
}

}  // namespace
}  // namespace vx
