#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/MainQueue.h"
#include "platform/SpeechRecognizer.h"

namespace vx::test {

// A recognizer whose answers and results the test decides. Answers are posted to the main queue
// (or held until the test lets them go); each recognition plays its script of results on the
// manual clock, and the test may send results of its own.
class FakeSpeechRecognizer final : public SpeechRecognizer {
public:
    struct Scripted {
        double atSeconds;  // after the start
        RecognitionUpdate update;
    };
    // What the test can see of each recognition started, oldest first.
    struct Recognition {
        std::function<void(RecognitionUpdate)> update;
        std::vector<MainQueue::TimerId> scriptTimers;
        std::string lastText;
        bool audioEnded = false;
        bool cancelled = false;
    };

    explicit FakeSpeechRecognizer(MainQueue& queue) : queue_(queue) {}

    void requestAuthorization(std::function<void(bool)> answer) override;
    void requestMicrophone(std::function<void(bool)> answer) override;
    void prepare(const std::string& lang, std::function<void(bool)> answer) override;
    void start(std::function<void(std::unique_ptr<SpeechRecognition>)> started,
               std::function<void(RecognitionUpdate)> update) override;

    // Sends a result of the newest recognition (or of the one at `index`), through the queue.
    void send(RecognitionUpdate update, std::optional<std::size_t> index = std::nullopt);
    // Lets the oldest held answer go to the queue.
    void answerHeld();

    // The answers given.
    bool authorised = true;
    bool microphoneGranted = true;
    bool available = true;
    bool audioStarts = true;
    // Keeps every answer until answerHeld().
    bool holdAnswers = false;
    // The results each new recognition gives on its own.
    std::vector<Scripted> script;
    // When set, closing the microphone gives the last text as the final result this much later,
    // as a decoder finishing its utterance does.
    std::optional<double> finalAfterEndAudio;

    std::vector<std::string> preparedLangs;
    std::vector<std::shared_ptr<Recognition>> recognitions;
    std::deque<std::function<void()>> held;

private:
    void answer(std::function<void()> work);

    MainQueue& queue_;
};

}  // namespace vx::test
