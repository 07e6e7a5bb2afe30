#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vx {

// What the recognizer heard so far; `isFinal` marks the last result of a recognition.
struct RecognitionResult {
    std::string text;
    bool isFinal = false;
};

// A result, or nothing when the recognition failed after it started.
using RecognitionUpdate = std::optional<RecognitionResult>;

// One running recognition: the microphone feeding the recognizer. Destroying it cancels it: the
// microphone closes and no further update is given.
class SpeechRecognition {
public:
    virtual ~SpeechRecognition() = default;
    // Closes the microphone; what was heard still comes back as a final result.
    virtual void endAudio() = 0;
};

// The platform's speech-to-text. Every answer and every update runs later on the main queue, never
// inside the call that asked for it.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    virtual void requestAuthorization(std::function<void(bool authorised)> answer) = 0;
    virtual void requestMicrophone(std::function<void(bool granted)> answer) = 0;
    // Gets the recognizer for a language tag (empty: the current locale) ready; answers whether
    // one is available. `start` then uses it.
    virtual void prepare(const std::string& lang, std::function<void(bool available)> answer) = 0;
    // Opens the microphone and starts recognising with the recognizer prepared last. `started`
    // gets the running recognition, or nothing when the microphone could not be started; from
    // then on `update` gets each result until the recognition is destroyed.
    virtual void start(std::function<void(std::unique_ptr<SpeechRecognition>)> started,
                       std::function<void(RecognitionUpdate)> update) = 0;
};

}  // namespace vx
