#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/MainQueue.h"
#include "platform/SpeechRecognizer.h"

namespace vx {

// Turns the microphone into text for the Orb: one listening at a time, reported as a short stream
// of events to the receiver (sink) of that listening. Each listening ends on its own: after 25
// seconds, after 7 seconds without speech at the start, or 1.3 seconds after the last partial
// result; the audio stops first and the final text follows 1.2 seconds later, so the recognizer
// can finish the words already heard. Main thread only; owned by a shared_ptr so that answers,
// results and timers arriving after its end find it gone.
class OrbVoice : public std::enable_shared_from_this<OrbVoice> {
public:
    enum class Mode { idle, command };
    // {"state": "listening" | "partial" | "final" | "end" | "error"} with "text" or "error".
    using Event = std::map<std::string, std::string>;
    using Sink = std::function<void(const Event&)>;

    static constexpr double kLimitSeconds = 25;
    static constexpr double kStartSilenceSeconds = 7;
    static constexpr double kPauseSeconds = 1.3;
    static constexpr double kFinishDelaySeconds = 1.2;

    static inline const std::string kRecognitionOffMessage =
        "Speech recognition is off for VX Office. Turn it on in System Settings \u203a Privacy & "
        "Security \u203a Speech Recognition.";
    static inline const std::string kMicrophoneOffMessage =
        "The microphone is off for VX Office. Turn it on in System Settings \u203a Privacy & "
        "Security \u203a Microphone.";
    static inline const std::string kNoRecognizerMessage =
        "Speech recognition isn't available for this language right now.";
    static inline const std::string kMicrophoneFailedMessage =
        "The microphone could not be started.";

    static std::shared_ptr<OrbVoice> make(MainQueue& queue, SpeechRecognizer& recognizer);
    ~OrbVoice();
    OrbVoice(const OrbVoice&) = delete;
    OrbVoice& operator=(const OrbVoice&) = delete;

    // Silences the current listening and starts a new one; `lang` is a language tag (empty: the
    // current locale) and `sink` gets this listening's events.
    void listen(const std::string& lang, Sink sink);
    // Graceful (cancel false): the audio stops and the final text still comes. Quiet (cancel
    // true): the listening ends without any event. Either one also drops a start still waiting
    // for its answers, so the microphone never opens after the page said stop; the graceful stop
    // then gives end.
    void stop(bool cancel);
    // Stops everything without an event; the sink stays.
    void cancel();

    Mode mode() const { return mode_; }

private:
    OrbVoice(MainQueue& queue, SpeechRecognizer& recognizer);

    // Each step of a start runs only while its start is still the one waiting.
    bool waiting(std::uint64_t start) const { return pendingStart_ == start; }
    void authorised(std::uint64_t start, const std::string& lang, bool authorised);
    void microphoneAnswered(std::uint64_t start, const std::string& lang, bool granted);
    void begin(std::uint64_t start, const std::string& lang);
    void recognizerReady(std::uint64_t start, bool available);
    void audioStarted(std::uint64_t start, std::unique_ptr<SpeechRecognition> recognition);

    void handleUpdate(std::uint64_t listening, RecognitionUpdate update);
    void restartPause(double seconds);
    void windDown();
    void finish();
    void fail(const std::string& message);
    void stopAudio();
    void give(const Event& event);

    std::weak_ptr<OrbVoice> weak() { return weak_from_this(); }

    MainQueue& queue_;
    SpeechRecognizer& recognizer_;

    Mode mode_ = Mode::idle;
    std::unique_ptr<SpeechRecognition> recognition_;
    bool audioRunning_ = false;
    std::optional<MainQueue::TimerId> limitTimer_;
    std::optional<MainQueue::TimerId> pauseTimer_;
    Sink sink_;
    std::string last_;
    bool delivered_ = false;

    // Every start and every listening gets the next number: answers, results and delayed finishes
    // carry the number of their own and do nothing for any other.
    std::uint64_t counter_ = 0;
    std::optional<std::uint64_t> pendingStart_;
    std::uint64_t listening_ = 0;
};

}  // namespace vx
